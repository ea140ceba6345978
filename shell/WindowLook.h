#pragma once
// The look the four windows share: the compact font their control places
// were laid out for.

class QFrame;
class QLabel;
class QWidget;

namespace virdal {

void UseWindowFont(QWidget* window);

// The program's picture as the splash and About windows show it: a sunken
// panel holding a raised one, the picture stretched over it and the title
// "Вирдал" in white bold on black.
struct PicturePanel {
  QFrame* Panel1 = nullptr;
  QFrame* Panel2 = nullptr;
  QLabel* ProgramIcon = nullptr;
  QLabel* Label6 = nullptr;
};
PicturePanel MakePicturePanel(QWidget* parent);

}  // namespace virdal
