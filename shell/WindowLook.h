#pragma once
// The look the four windows share: the compact font their control places
// were laid out for.

class QWidget;

namespace virdal {

void UseWindowFont(QWidget* window);

}  // namespace virdal
