#pragma once
// The drawing window's tab «Модель»: the drill's solid as a shaded picture
// (isometric and along the axis), its volume and mass, or why there is no
// model. The model is made in the background when the drill is given.

#include "shell/ModelBuilder.h"

#include <QWidget>

#include <memory>

class QLabel;

namespace virdal {

class ModelTab : public QWidget {
  Q_OBJECT
 public:
  explicit ModelTab(QWidget* parent = nullptr);

  // Makes the model of `drill` (the picture comes when it is done).
  void SetDrill(const DrillForDrawing& drill);

  // The model made last; null while it is being made or before a drill.
  const ModelBuilt* built() const { return built_.get(); }
  bool building() const { return building_; }
  // What the tab says under the picture.
  QString statusText() const;
  QLabel* pictureLabel() const { return picture_; }

  // The size of the picture made with each model.
  static constexpr QSize kPictureSize{1600, 900};

 signals:
  // The model is done (with a solid or with its refusal).
  void modelChanged();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void showBuilt(std::shared_ptr<const ModelBuilt> result);
  void showPicture();

  ModelBuilder* builder_ = nullptr;
  std::shared_ptr<const ModelBuilt> built_;
  bool building_ = false;
  QLabel* picture_ = nullptr;
  QLabel* status_ = nullptr;
};

}  // namespace virdal
