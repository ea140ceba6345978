#pragma once
// The About window: the program's picture and title, "Закрыть", the site label.

#include <QDialog>

namespace virdal {

class AboutWindow : public QDialog {
  Q_OBJECT
 public:
  explicit AboutWindow(QWidget* parent = nullptr);
};

}  // namespace virdal
