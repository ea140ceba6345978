/*
 * Finds drills as the user types and announces the match by signal. An edit restarts a 150 ms
 * one-shot timer, whose timeout chooses the first match; Return chooses at once. choose() runs the
 * find anew, so the count and position fit the catalogue of that moment, and ends in found, missed
 * or failed, or silently when the text sets no condition.
 */
#include "shell/DrillListFind.h"

#include <QKeyEvent>
#include <QTimer>

#include "store/Catalogue.h"
#include "store/DrillFind.h"

namespace virdal {

DrillListFind::DrillListFind(std::function<Catalogue&()> catalogue, QWidget* parent)
    : QLineEdit(parent), catalogue_(std::move(catalogue)) {
  setObjectName("drillListFind");
  setClearButtonEnabled(true);
  setPlaceholderText(QStringLiteral("Найти…"));
  setToolTip(QStringLiteral("Найти сверло: начало обозначения, слово из наименования или материала, "
                            "диаметр (2,5), диаметр и глубина (2,5×14), диапазон (>10, 2…3). "
                            "Enter — следующее найденное."));
  pause_ = new QTimer(this);
  pause_->setSingleShot(true);
  pause_->setInterval(150);
  connect(pause_, &QTimer::timeout, this, [this] { choose(0); });
  connect(this, &QLineEdit::textEdited, pause_, qOverload<>(&QTimer::start));
}

void DrillListFind::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    // The first found after a change of the text, else the next one.
    choose(pause_->isActive() ? 0 : at_ + 1);
    // Accepted, so that Return does not go on to the parent, where it could press a default
    // button.
    event->accept();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

void DrillListFind::choose(qint64 at) {
  pause_->stop();
  const DrillFindTerms terms = ParseDrillFind(text());
  if (terms.all()) return;
  try {
    DrillTableFind find(catalogue_());
    const qint64 count = find.run(terms, {});
    if (count == 0) {
      emit missed(text().trimmed());
      return;
    }
    // With 3 found and at_ at 2, Return asks for 3 and gets 0.
    at_ = at >= count ? 0 : at;  // past the last: from the first again
    const std::vector<DrillTableRow> rows = find.rows(at_, 1);
    if (rows.empty()) {
      emit missed(text().trimmed());
      return;
    }
    emit found(rows[0].values.value(QStringLiteral("id")).toInt(),
               rows[0].values.value(QStringLiteral("обозначение_детали")).toString(), at_, count);
  } catch (const std::exception& e) {
    emit failed(QString::fromUtf8(e.what()));
  }
}

}  // namespace virdal
