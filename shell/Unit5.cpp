#include "Unit5.h"

#include "Settings.h"
#include "SiteLabel.h"
#include "Unit1.h"

#include "WindowLook.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace virdal {

TForm5* Form5 = nullptr;

TForm5::TForm5(QWidget* parent) : QDialog(parent) {
  Form5 = this;
  setObjectName("Form5");
  UseWindowFont(this);
  setWindowTitle(QStringLiteral("О программе"));
  setModal(true);
  resize(653, 444);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  const PicturePanel picture = MakePicturePanel(this);
  Panel1 = picture.Panel1;
  Panel2 = picture.Panel2;
  ProgramIcon = picture.ProgramIcon;
  Label6 = picture.Label6;
  column->addWidget(Panel1, 1);

  Button2 = new QPushButton(QStringLiteral("Закрыть"), this);
  Button2->setFixedHeight(25);
  QFont bold = Button2->font();
  bold.setBold(true);
  Button2->setFont(bold);
  Button2->setCursor(Qt::PointingHandCursor);
  Button2->setAutoDefault(false);
  column->addWidget(Button2);

  Panel3 = new QFrame(this);
  Panel3->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  Panel3->setFixedHeight(40);
  Label1 = new SiteLabel(Panel3);
  Label1->move(32, 7);
  column->addWidget(Panel3);

  connect(Button2, &QPushButton::clicked, this, &TForm5::Button1Click);
  connect(Label1, &SiteLabel::clicked, this, &TForm5::Label1Click);

  if (const QScreen* s = QGuiApplication::primaryScreen())
    move(s->availableGeometry().center() - rect().center());
}

TForm5::~TForm5() {
  if (Form5 == this) Form5 = nullptr;
}

void TForm5::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  Label6->move(322, 296);
  Label6->raise();
}

void TForm5::Button1Click() { close(); }

void TForm5::Label1Click() {
  if (Form1) Form1->OpenWebPage(WebPageAddress());
}

}  // namespace virdal
