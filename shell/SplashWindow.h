#pragma once
// The splash window: the program's picture and title for 2,5 seconds; the
// first tick of its timer asks for the design window and hides the splash
// for good.

#include <QWidget>

class QTimer;

namespace virdal {

// The splash timer's interval in the program.
inline constexpr int kSplashInterval = 2500;

class SplashWindow : public QWidget {
  Q_OBJECT
 public:
  // `splashInterval` is the timer's interval in milliseconds.
  explicit SplashWindow(int splashInterval = kSplashInterval, QWidget* parent = nullptr);

  // Timer ticks so far.
  int splashTicks() const { return splashTicks_; }

 signals:
  // The first tick: the design window is due.
  void designWindowDue();

 private:
  void countTick();

  int splashTicks_ = 0;
  QTimer* timer_ = nullptr;
};

}  // namespace virdal
