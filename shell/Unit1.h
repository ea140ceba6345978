#pragma once
// The splash window: the program's picture and title for 2,5 seconds; the
// first tick of its timer shows the design window and hides the splash for
// good. It also opens the program's web page for every site label.

#include <QUrl>
#include <QWidget>

#include <functional>

class QFrame;
class QLabel;
class QTimer;

namespace virdal {

class SiteLabel;

// The splash timer's interval in the program.
inline constexpr int kSplashInterval = 2500;

class TForm1 : public QWidget {
  Q_OBJECT
 public:
  // `splashInterval` is the timer's interval in milliseconds.
  explicit TForm1(int splashInterval = kSplashInterval, QWidget* parent = nullptr);
  ~TForm1() override;

  // Timer ticks so far.
  int SplashTicks = 0;

  QFrame* Panel1 = nullptr;
  QFrame* Panel2 = nullptr;
  QLabel* ProgramIcon = nullptr;
  QLabel* Label6 = nullptr;
  QFrame* Panel3 = nullptr;
  SiteLabel* Label1 = nullptr;
  QTimer* Timer1 = nullptr;

  void FormCreate();
  void Timer1Timer();
  void Label1Click();
  // Opens `address` in the user's browser; a failure shows the error box.
  void OpenWebPage(const QString& address);

  // Replaces the browser call (nullptr restores QDesktopServices::openUrl).
  static void SetUrlOpener(std::function<bool(const QUrl&)> opener);

 protected:
  void resizeEvent(QResizeEvent* event) override;
};

// The one splash window of the run (the site labels of all windows use it).
extern TForm1* Form1;

// A picture label: the picture stretched over the whole label.
QLabel* MakePictureLabel(const QString& resource, QWidget* parent);

}  // namespace virdal
