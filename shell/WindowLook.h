#pragma once
// The look the windows share: the compact font their control places were
// laid out for, and the program's picture with its title.

class QFrame;
class QLabel;
class QString;
class QWidget;

namespace virdal {

void UseWindowFont(QWidget* window);
// Moves `window` to the middle of the primary screen.
void CentreOnScreen(QWidget* window);

// A picture label: the picture stretched over the whole label.
QLabel* MakePictureLabel(const QString& resource, QWidget* parent);

// The program's picture as the splash and About windows show it: a sunken
// panel holding a raised one, the picture stretched over it and the title
// "Вирдал" in white bold on black at its place over the picture.
struct PicturePanel {
  QFrame* outer = nullptr;
  QFrame* inner = nullptr;
  QLabel* picture = nullptr;
  QLabel* title = nullptr;
};
PicturePanel MakePicturePanel(QWidget* parent);

}  // namespace virdal
