#include "shell/WindowPlaces.h"

#include "shell/Settings.h"
#include "shell/WindowLook.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QSettings>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace virdal {

namespace {

const char* const kPlaceProperty = "virdalWindowPlace";

QString KeyOf(const QString& name) { return QStringLiteral("Windows/") + name; }

const QScreen* ScreenOf(const QWidget* window) {
  if (const QScreen* s = QGuiApplication::screenAt(window->frameGeometry().center())) return s;
  if (window->screen()) return window->screen();
  return QGuiApplication::primaryScreen();
}

// Fits the window when it is shown (its frame is known then) and keeps its
// place when it is hidden.
class PlaceKeeper : public QObject {
 public:
  explicit PlaceKeeper(QWidget* window) : QObject(window), window_(window) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == window_) {
      if (event->type() == QEvent::Show) {
        QTimer::singleShot(0, this, [w = QPointer<QWidget>(window_)] {
          if (w && w->isVisible()) FitIntoScreen(w);
        });
      } else if (event->type() == QEvent::Hide) {
        KeepWindowPlace(window_);
      }
    }
    return false;
  }

 private:
  QWidget* window_;
};

}  // namespace

void FitIntoScreen(QWidget* window) {
  const QScreen* screen = ScreenOf(window);
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  const QRect frame = window->frameGeometry();
  // The frame's title bar and borders; none before the window was shown.
  const QSize decoration = frame.size() - window->size();
  const QSize room = area.size() - decoration;
  QSize size = window->size().boundedTo(room).expandedTo(window->minimumSize());
  if (size != window->size()) window->resize(size);
  const QSize outer = size + decoration;
  const int x = std::clamp(frame.x(), area.left(), std::max(area.left(), area.right() + 1 - outer.width()));
  const int y = std::clamp(frame.y(), area.top(), std::max(area.top(), area.bottom() + 1 - outer.height()));
  if (QPoint(x, y) != frame.topLeft()) window->move(x, y);
}

bool PlaceWindow(QWidget* window, const char* name) {
  if (window->property(kPlaceProperty).toString().isEmpty())
    window->installEventFilter(new PlaceKeeper(window));
  window->setProperty(kPlaceProperty, QString::fromLatin1(name));
  const QByteArray kept =
      QSettings(kOrganization, kApplication).value(KeyOf(QString::fromLatin1(name))).toByteArray();
  const bool restored = !kept.isEmpty() && window->restoreGeometry(kept);
  FitIntoScreen(window);
  if (!restored) {
    CentreOnScreen(window);
    FitIntoScreen(window);
  }
  return restored;
}

void KeepWindowPlace(QWidget* window) {
  const QString name = window->property(kPlaceProperty).toString();
  if (name.isEmpty()) return;
  StoreSetting(KeyOf(name).toUtf8().constData(), window->saveGeometry());
}

}  // namespace virdal
