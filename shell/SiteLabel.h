#pragma once
// The site label at the bottom of every window: red, bold, underlined, with
// the hand cursor; "Пример программы с сайта " followed by WebPageAddress. A
// click opens that address in the user's browser.

#include <QLabel>
#include <QPoint>
#include <QUrl>

#include <functional>

class QFrame;

namespace virdal {

class SiteLabel : public QLabel {
  Q_OBJECT
 public:
  explicit SiteLabel(QWidget* parent);

 signals:
  void clicked();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
};

// The sunken panel at the bottom of a window, `height` high, with the site
// label at `labelPlace`.
QFrame* MakeSitePanel(QWidget* parent, int height, QPoint labelPlace);

// The caption of every site label.
QString SiteLabelCaption();

// Opens `address` in the user's browser; a failure shows the error box over
// `parent`.
void OpenWebPage(const QString& address, QWidget* parent = nullptr);

// Replaces the browser call (nullptr restores QDesktopServices::openUrl).
void SetUrlOpener(std::function<bool(const QUrl&)> opener);

}  // namespace virdal
