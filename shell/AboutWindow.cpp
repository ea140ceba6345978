#include "shell/AboutWindow.h"

#include "shell/SiteLabel.h"
#include "Version.h"
#include "shell/WindowLook.h"
#include "shell/WindowPlaces.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace virdal {

AboutWindow::AboutWindow(QWidget* parent) : QDialog(parent) {
  setObjectName("aboutWindow");
  UseWindowFont(this);
  setWindowTitle(QStringLiteral("О программе"));
  setModal(true);
  resize(653, 444);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  const PicturePanel panel = MakePicturePanel(this);
  column->addWidget(panel.outer, 1);
  // The version under the title, in the title's colours.
  auto* version = new QLabel(QStringLiteral("Версия %1").arg(QStringLiteral(VIRDAL_VERSION)), panel.inner);
  version->setObjectName("versionLabel");
  version->setStyleSheet(panel.title->styleSheet());
  version->adjustSize();
  version->move(panel.title->x(), panel.title->geometry().bottom() + 4);

  auto* closeButton = new QPushButton(QStringLiteral("Закрыть"), this);
  closeButton->setObjectName("closeButton");
  closeButton->setFixedHeight(25);
  QFont bold = closeButton->font();
  bold.setBold(true);
  closeButton->setFont(bold);
  closeButton->setCursor(Qt::PointingHandCursor);
  closeButton->setAutoDefault(false);
  column->addWidget(closeButton);
  connect(closeButton, &QPushButton::clicked, this, &QDialog::close);

  column->addWidget(MakeSitePanel(this, 40, {32, 7}));

  PlaceWindow(this, "AboutWindow");
}

}  // namespace virdal
