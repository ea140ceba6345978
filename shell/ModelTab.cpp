/*
 * Shows a drill's model as a picture with a line of text under it. SetDrill empties the tab and
 * asks the builder for a model; showBuilt stores the result, writes its description or refusal,
 * and draws the picture. The full-size image stays in built_, and each resize scales it anew for
 * the label.
 */
#include "shell/ModelTab.h"

#include <QLabel>
#include <QLocale>
#include <QPixmap>
#include <QVBoxLayout>

namespace virdal {

namespace {

// The Russian locale gives a decimal comma and grouped thousands whatever the system's locale is.
QString Number(double v, int decimals) { return QLocale(QLocale::Russian).toString(v, 'f', decimals); }

// «Объём 1 234,5 мм³, масса 0,0123 кг (Сталь 9ХС, 7,83 г/см³)».
QString Describe(const DrillModel& m) {
  const double volume = m.volumeMm3;
  // Smaller volumes get more decimals so that they don't round away: 1234.5 is shown with one,
  // 12.3456 as 12,346 and 0.01234 as 0,01234.
  const int decimals = volume >= 100 ? 1 : volume >= 1 ? 3 : 5;
  QString text = QStringLiteral("Объём %1 мм³, масса %2 кг")
                     .arg(Number(volume, decimals), QString::fromStdString(m.massText));
  const QString material = QString::fromStdString(m.material).trimmed();
  // Without a material only the density stands in the brackets. Both values go into one arg()
  // call, so a "%2" inside a material's name would not be taken for a placeholder.
  text += QStringLiteral(" (%1%2 г/см³)")
              .arg(material.isEmpty() ? QString() : material + QStringLiteral(", "),
                   Number(m.densityGPerCm3, 2));
  if (!m.densityNote.empty()) text += QStringLiteral(". ") + QString::fromStdString(m.densityNote);
  return text;
}

}  // namespace

ModelTab::ModelTab(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("modelTab"));
  auto* column = new QVBoxLayout(this);
  picture_ = new QLabel(this);
  picture_->setObjectName(QStringLiteral("modelPicture"));
  picture_->setAlignment(Qt::AlignCenter);
  picture_->setMinimumSize(1, 1);
  // With the size hint ignored, the pixmap doesn't dictate the label's size; otherwise a large
  // scaled picture would keep the window from being made smaller.
  picture_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
  picture_->setAutoFillBackground(true);
  QPalette white = picture_->palette();
  white.setColor(QPalette::Window, Qt::white);
  picture_->setPalette(white);
  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("modelStatus"));
  status_->setWordWrap(true);
  status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  column->addWidget(picture_, 1);
  column->addWidget(status_);
  status_->setText(QStringLiteral("Модель показывается для сверла, вычерченного из каталога."));
  builder_ = new ModelBuilder(this, kPictureSize);
  connect(builder_, &ModelBuilder::built, this, &ModelTab::showBuilt);
}

void ModelTab::SetDrill(const DrillForDrawing& drill) {
  // Dropped before the build starts, so a resize meanwhile can't bring back the previous drill's
  // picture.
  built_.reset();
  building_ = true;
  picture_->clear();
  status_->setText(QStringLiteral("Модель сверла строится…"));
  builder_->request(drill);
}

QString ModelTab::statusText() const { return status_->text(); }

void ModelTab::showBuilt(std::shared_ptr<const ModelBuilt> result) {
  built_ = std::move(result);
  building_ = false;
  if (built_->model.solid)
    status_->setText(Describe(built_->model));
  else
    status_->setText(QStringLiteral("Модель не построена. %1").arg(QString::fromStdString(built_->model.refusal)));
  // Called after a refusal too: the result then has a null picture, and the label is cleared.
  showPicture();
  emit modelChanged();
}

void ModelTab::showPicture() {
  if (!built_ || built_->picture.isNull()) {
    picture_->clear();
    return;
  }
  // Scaled from the stored image, not from the label's pixmap, so repeated resizing loses no
  // sharpness. A 1600×900 picture in an 800×600 label becomes 800×450.
  picture_->setPixmap(QPixmap::fromImage(built_->picture)
                          .scaled(picture_->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void ModelTab::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  showPicture();
}

}  // namespace virdal
