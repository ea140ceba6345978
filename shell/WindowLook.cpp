#include "WindowLook.h"

#include <QWidget>

namespace virdal {

void UseWindowFont(QWidget* window) {
  QFont f = window->font();
  f.setPixelSize(11);
  window->setFont(f);
}

}  // namespace virdal
