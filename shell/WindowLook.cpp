#include "WindowLook.h"

#include "Unit1.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

namespace virdal {

void UseWindowFont(QWidget* window) {
  QFont f = window->font();
  f.setPixelSize(11);
  window->setFont(f);
}

PicturePanel MakePicturePanel(QWidget* parent) {
  PicturePanel p;
  p.Panel1 = new QFrame(parent);
  p.Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  p.Panel1->setLineWidth(2);
  auto* l1 = new QVBoxLayout(p.Panel1);
  l1->setContentsMargins(2, 2, 2, 2);
  p.Panel2 = new QFrame(p.Panel1);
  p.Panel2->setFrameStyle(QFrame::Panel | QFrame::Raised);
  p.Panel2->setLineWidth(2);
  l1->addWidget(p.Panel2);
  auto* l2 = new QVBoxLayout(p.Panel2);
  l2->setContentsMargins(2, 2, 2, 2);
  p.ProgramIcon = MakePictureLabel(":/splash.png", p.Panel2);
  l2->addWidget(p.ProgramIcon);
  p.Label6 = new QLabel(QStringLiteral("Вирдал"), p.Panel2);
  p.Label6->setStyleSheet("QLabel { color: white; background: black; font-weight: bold; }");
  p.Label6->adjustSize();
  return p;
}

}  // namespace virdal
