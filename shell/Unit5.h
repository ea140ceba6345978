#pragma once
// The About window: the program's picture and title, "Закрыть", the site label.

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

namespace virdal {

class SiteLabel;

class TForm5 : public QDialog {
  Q_OBJECT
 public:
  explicit TForm5(QWidget* parent = nullptr);
  ~TForm5() override;

  QPushButton* Button2 = nullptr;
  QFrame* Panel1 = nullptr;
  QFrame* Panel2 = nullptr;
  QLabel* ProgramIcon = nullptr;
  QLabel* Label6 = nullptr;
  QFrame* Panel3 = nullptr;
  SiteLabel* Label1 = nullptr;

  void Button1Click();
  void Label1Click();

 protected:
  void resizeEvent(QResizeEvent* event) override;
};

extern TForm5* Form5;

}  // namespace virdal
