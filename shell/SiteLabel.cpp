#include "shell/SiteLabel.h"

#include "shell/MessageBoxes.h"
#include "shell/Settings.h"

#include <QDesktopServices>
#include <QFrame>
#include <QMouseEvent>

namespace virdal {

namespace {
std::function<bool(const QUrl&)>& UrlOpener() {
  static std::function<bool(const QUrl&)> opener;
  return opener;
}
}  // namespace

QString SiteLabelCaption() { return QStringLiteral("Пример программы с сайта ") + WebPageAddress(); }

SiteLabel::SiteLabel(QWidget* parent) : QLabel(parent) {
  setObjectName(QStringLiteral("siteLabel"));
  QFont f = font();
  f.setBold(true);
  f.setUnderline(true);
  setFont(f);
  QPalette p = palette();
  p.setColor(QPalette::WindowText, Qt::red);
  setPalette(p);
  setCursor(Qt::PointingHandCursor);
  setText(SiteLabelCaption());
  adjustSize();
  connect(this, &SiteLabel::clicked, this, [this] { OpenWebPage(WebPageAddress(), window()); });
}

QFrame* MakeSitePanel(QWidget* parent, int height, QPoint labelPlace) {
  auto* panel = new QFrame(parent);
  panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  panel->setFixedHeight(height);
  (new SiteLabel(panel))->move(labelPlace);
  return panel;
}

void SiteLabel::mouseReleaseEvent(QMouseEvent* event) {
  QLabel::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
}

void OpenWebPage(const QString& address, QWidget* parent) {
  const QUrl url = QUrl::fromUserInput(address);
  const bool opened = url.isValid() && (UrlOpener() ? UrlOpener()(url) : QDesktopServices::openUrl(url));
  if (!opened)
    ErrorMessage(parent,
                 QStringLiteral("Не удалось открыть страницу «%1» в браузере. Проверьте адрес в "
                                "настройке WebPageAddress и что в системе задан браузер.")
                     .arg(address));
}

void SetUrlOpener(std::function<bool(const QUrl&)> opener) { UrlOpener() = std::move(opener); }

}  // namespace virdal
