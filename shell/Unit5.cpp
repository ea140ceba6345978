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

  Panel1 = new QFrame(this);
  Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  Panel1->setLineWidth(2);
  auto* l1 = new QVBoxLayout(Panel1);
  l1->setContentsMargins(2, 2, 2, 2);
  Panel2 = new QFrame(Panel1);
  Panel2->setFrameStyle(QFrame::Panel | QFrame::Raised);
  Panel2->setLineWidth(2);
  l1->addWidget(Panel2);
  auto* l2 = new QVBoxLayout(Panel2);
  l2->setContentsMargins(2, 2, 2, 2);
  ProgramIcon = MakePictureLabel(":/splash.png", Panel2);
  l2->addWidget(ProgramIcon);
  Label6 = new QLabel(QStringLiteral("Вирдал"), Panel2);
  Label6->setStyleSheet("QLabel { color: white; background: black; font-weight: bold; }");
  Label6->adjustSize();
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
