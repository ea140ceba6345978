/*
 * Shows the mass computed from a drill's solid beside the one in the catalogue and writes the
 * computed one on request. ShowDrill reads the drill and its row, then starts a background build;
 * showBuilt receives the result, and showTexts derives the label and the button's state from
 * built_ and catalogueMass_. writeMass passes the row as last read to the catalogue, so a change
 * made in between comes back as an error instead of being overwritten.
 */
#include "shell/ModelMassPanel.h"

#include "shell/MessageBoxes.h"
#include "store/Catalogue.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace virdal {

// The catalogue is fetched through the function at each read or write; the panel keeps no
// reference to it.
ModelMassPanel::ModelMassPanel(std::function<Catalogue&()> catalogue, QWidget* parent)
    : QWidget(parent), catalogue_(std::move(catalogue)) {
  setObjectName(QStringLiteral("modelMassPanel"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(4, 4, 4, 4);
  label_ = new QLabel(this);
  label_->setObjectName(QStringLiteral("modelMassLabel"));
  label_->setWordWrap(true);
  writeButton_ = new QPushButton(QStringLiteral("Записать массу по модели"), this);
  writeButton_->setObjectName(QStringLiteral("writeMassButton"));
  writeButton_->setEnabled(false);
  column->addWidget(label_);
  column->addWidget(writeButton_, 0, Qt::AlignLeft);
  builder_ = new ModelBuilder(this);
  connect(builder_, &ModelBuilder::built, this, &ModelMassPanel::showBuilt);
  connect(writeButton_, &QPushButton::clicked, this, &ModelMassPanel::writeMass);
  setFixedWidth(250);
  hide();
}

void ModelMassPanel::ShowDrill(int id) {
  id_ = id;
  built_.reset();
  waiting_ = false;
  // Cancel before anything else: a build still running for the previous drill then ends without a
  // built signal, so its mass can't appear under the new id.
  builder_->cancel();
  writeButton_->setEnabled(false);
  if (id <= 0) {
    hide();
    return;
  }
  std::optional<DrillForDrawing> drill;
  row_.reset();
  try {
    drill = catalogue_().loadDrillForDrawing(id);
    row_ = catalogue_().readDrillRow(id);
  } catch (const std::exception&) {
    // A drill without its sizes (or texts) has no model; the window says
    // why it cannot be drawn.
    hide();
    return;
  }
  catalogueMass_ = QString::fromStdString(drill->texts.масса_детали);
  waiting_ = true;
  builder_->request(*drill);
  // built_ is empty here, so this shows the "being computed" text with the button off.
  showTexts();
  show();
  raise();
}

void ModelMassPanel::showBuilt(std::shared_ptr<const ModelBuilt> result) {
  built_ = std::move(result);
  waiting_ = false;
  showTexts();
}

void ModelMassPanel::showTexts() {
  const QString inCatalogue =
      QStringLiteral("в каталоге: %1").arg(catalogueMass_.isEmpty() ? QStringLiteral("пусто") : catalogueMass_);
  // Three states: no result yet, a result without a solid (its refusal is shown), and a solid with
  // its mass.
  if (!built_) {
    label_->setText(QStringLiteral("Масса по модели: считается… (%1)").arg(inCatalogue));
    writeButton_->setEnabled(false);
  } else if (!built_->model.solid) {
    label_->setText(QStringLiteral("Масса по модели не рассчитана: %1 (%2)")
                        .arg(QString::fromStdString(built_->model.refusal), inCatalogue));
    writeButton_->setEnabled(false);
  } else {
    const QString mass = QString::fromStdString(built_->model.massText);
    QString text = QStringLiteral("Масса по модели: %1 кг (%2)").arg(mass, inCatalogue);
    if (!built_->model.densityNote.empty()) text += QStringLiteral(". ") + QString::fromStdString(built_->model.densityNote);
    label_->setText(text);
    // The masses are compared as text, not as numbers: "0,012" and "0,0120" differ and leave the
    // button on. After a successful write the texts normally match, which turns it off.
    writeButton_->setEnabled(mass != catalogueMass_);
  }
  // The width is fixed at 250, so this fits the height to the wrapped text.
  adjustSize();
}

void ModelMassPanel::writeMass() {
  if (!built_ || !built_->model.solid) return;
  const QString mass = QString::fromStdString(built_->model.massText);
  try {
    // row_ is empty after a write found the drill deleted; a further click ends here. The text
    // travels as UTF-8, which FailureText decodes again.
    if (!row_)
      throw std::runtime_error(QStringLiteral("Сверла id %1 нет в каталоге: масса не записана.")
                                   .arg(id_)
                                   .toStdString());
    // Keep the returned row: the next write must start from the row as now stored, not from the
    // one read before this change.
    row_ = catalogue_().updateDrill(*row_, {{QStringLiteral("масса_детали"), mass}});
    catalogueMass_ = row_->values.value(QStringLiteral("масса_детали")).toString();
  } catch (const DrillChangedError& e) {
    // Shown as the catalogue holds it now; a second click writes over it.
    row_ = e.current;
    catalogueMass_ = row_->values.value(QStringLiteral("масса_детали")).toString();
    showTexts();
    ErrorMessage(window(), FailureText(e));
    return;
  } catch (const DrillDeletedError& e) {
    row_.reset();
    ErrorMessage(window(), FailureText(e));
    return;
  } catch (const std::exception& e) {
    // row_ and catalogueMass_ stay as they were, so another click repeats the same write.
    ErrorMessage(window(), FailureText(e));
    return;
  }
  showTexts();
  emit massWritten(id_);
}

}  // namespace virdal
