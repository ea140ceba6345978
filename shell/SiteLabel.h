#pragma once
// The site label at the bottom of every window: red, bold, underlined, with
// the hand cursor; "Пример программы с сайта " followed by the address.

#include <QLabel>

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

// The caption of every site label.
QString SiteLabelCaption();

}  // namespace virdal
