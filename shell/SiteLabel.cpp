#include "SiteLabel.h"

#include "Settings.h"

#include <QMouseEvent>

namespace virdal {

QString SiteLabelCaption() { return QStringLiteral("Пример программы с сайта ") + WebPageAddress(); }

SiteLabel::SiteLabel(QWidget* parent) : QLabel(parent) {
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
}

void SiteLabel::mouseReleaseEvent(QMouseEvent* event) {
  QLabel::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
}

}  // namespace virdal
