#include "shell/WindowLook.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

namespace virdal {

void UseWindowFont(QWidget* window) {
  QFont f = window->font();
  f.setPixelSize(11);
  window->setFont(f);
}

void CentreOnScreen(QWidget* window) {
  if (const QScreen* s = QGuiApplication::primaryScreen())
    window->move(s->availableGeometry().center() - window->rect().center());
}

QLabel* MakePictureLabel(const QString& resource, QWidget* parent) {
  auto* l = new QLabel(parent);
  l->setPixmap(QPixmap(resource));
  l->setScaledContents(true);
  l->setMinimumSize(1, 1);
  l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
  return l;
}

PicturePanel MakePicturePanel(QWidget* parent) {
  PicturePanel p;
  p.outer = new QFrame(parent);
  p.outer->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  p.outer->setLineWidth(2);
  auto* l1 = new QVBoxLayout(p.outer);
  l1->setContentsMargins(2, 2, 2, 2);
  p.inner = new QFrame(p.outer);
  p.inner->setFrameStyle(QFrame::Panel | QFrame::Raised);
  p.inner->setLineWidth(2);
  l1->addWidget(p.inner);
  auto* l2 = new QVBoxLayout(p.inner);
  l2->setContentsMargins(2, 2, 2, 2);
  p.picture = MakePictureLabel(":/splash.png", p.inner);
  p.picture->setObjectName("picture");
  l2->addWidget(p.picture);
  // Made after the picture, the title stays over it; the layout leaves it
  // at its place whatever the window's size.
  p.title = new QLabel(QStringLiteral("Вирдал"), p.inner);
  p.title->setObjectName("titleLabel");
  p.title->setStyleSheet("QLabel { color: white; background: black; font-weight: bold; }");
  p.title->adjustSize();
  p.title->move(322, 296);
  return p;
}

}  // namespace virdal
