#include "shell/SplashWindow.h"

#include "shell/MessageBoxes.h"
#include "shell/SiteLabel.h"
#include "shell/WindowLook.h"
#include "shell/WindowPlaces.h"

#include <QApplication>
#include <QIcon>
#include <QTimer>
#include <QVBoxLayout>

namespace virdal {

namespace {
constexpr int kClientWidth = 667;
constexpr int kClientHeight = 446;
}  // namespace

SplashWindow::SplashWindow(int splashInterval, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
  setObjectName("splashWindow");
  UseWindowFont(this);
  setWindowTitle(QString::fromUtf8(kApplicationTitle));
  setFixedSize(kClientWidth, kClientHeight);
  QApplication::setWindowIcon(QIcon(":/ICON1"));

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  outer->addWidget(MakePicturePanel(this).outer, 1);

  outer->addWidget(MakeSitePanel(this, 30, {40, 2}));

  timer_ = new QTimer(this);
  timer_->setObjectName("splashTimer");
  timer_->setInterval(splashInterval);
  connect(timer_, &QTimer::timeout, this, &SplashWindow::countTick);
  timer_->start();

  FitIntoScreen(this);
  CentreOnScreen(this);
}

// The timer is never stopped: later ticks only count and hide the hidden window.
void SplashWindow::countTick() {
  if (splashTicks_ == 0) emit designWindowDue();
  ++splashTicks_;
  hide();
}

}  // namespace virdal
