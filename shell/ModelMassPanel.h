#pragma once
// The design window's mass from the model: the chosen drill's mass computed
// from its solid (in the background) beside the catalogue's, and
// «Записать массу по модели», which stores the computed one in the drill's
// масса_детали. The catalogue keeps what the designer or the import wrote
// until then.

#include "shell/ModelBuilder.h"
#include "store/CatalogueRows.h"

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace virdal {

class Catalogue;

class ModelMassPanel : public QWidget {
  Q_OBJECT
 public:
  ModelMassPanel(std::function<Catalogue&()> catalogue, QWidget* parent);

  // The drill whose mass to show (its rows read now, its model made in the
  // background); 0 hides the panel.
  void ShowDrill(int id);

  QLabel* massLabel() const { return label_; }
  QPushButton* writeButton() const { return writeButton_; }
  bool building() const { return builder_->busy() || waiting_; }

 signals:
  // The catalogue's mass of the drill was written.
  void massWritten(int id);

 private:
  void showBuilt(std::shared_ptr<const ModelBuilt> result);
  void writeMass();
  void showTexts();

  std::function<Catalogue&()> catalogue_;
  ModelBuilder* builder_ = nullptr;
  QLabel* label_ = nullptr;
  QPushButton* writeButton_ = nullptr;
  int id_ = 0;
  bool waiting_ = false;
  QString catalogueMass_;  // масса_детали as read
  // The drill's row as it was read when shown: the mass is written only
  // while the row is still so (another designer's change is not overwritten).
  std::optional<DrillTableRow> row_;
  std::shared_ptr<const ModelBuilt> built_;
};

}  // namespace virdal
