#include "AboutWindow.h"

#include "SiteLabel.h"
#include "WindowLook.h"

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
  column->addWidget(MakePicturePanel(this).outer, 1);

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

  CentreOnScreen(this);
}

}  // namespace virdal
