#pragma once
// The find field beside the design window's drill list: the text typed there
// is read as the drill table's find reads it (a designation's beginning, a
// diameter, a diameter and a depth, a range, a word) and found by the
// catalogue; the first drill found is chosen in the list, and Return chooses
// the next one. A text that finds nothing is said so.

#include <QLineEdit>
#include <QString>
#include <QtGlobal>
#include <functional>

class QTimer;

namespace virdal {

class Catalogue;

class DrillListFind : public QLineEdit {
  Q_OBJECT
 public:
  // `catalogue` gives the window's catalogue at each find (it may be
  // opened anew between finds).
  DrillListFind(std::function<Catalogue&()> catalogue, QWidget* parent = nullptr);

 signals:
  // The drill at `index` (from 0) of the `count` found.
  void found(int id, const QString& designation, qint64 index, qint64 count);
  void missed(const QString& typed);
  void failed(const QString& message);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // Finds the text and chooses the drill at position `at` of what it finds.
  void choose(qint64 at);

  std::function<Catalogue&()> catalogue_;
  QTimer* pause_ = nullptr;  // the find runs once typing pauses
  qint64 at_ = 0;
};

}  // namespace virdal
