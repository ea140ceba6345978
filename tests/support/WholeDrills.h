#pragma once
// The check that every drill of a catalogue is whole: each parts row has its
// sizes row and each sizes row exactly one parts row; and that every drill a
// designer was told of is stored whole with the diameter it was designed for.

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <map>

namespace virdal::test {

// What is broken, one line a fault; empty when every drill is whole and each
// of `reported` (id → р1) is stored whole with that р1.
inline QStringList BrokenDrills(QSqlDatabase& db, const std::map<int, double>& reported = {}) {
  QStringList faults;
  const auto count = [&](const char* sql) {
    QSqlQuery q(db);
    if (!q.exec(QString::fromUtf8(sql)) || !q.next()) {
      faults << QString::fromUtf8(sql) + ": " + q.lastError().text();
      return 0;
    }
    return q.value(0).toInt();
  };
  if (const int n = count("SELECT count(*) FROM \"Детали\" d WHERE NOT EXISTS "
                          "(SELECT 1 FROM \"Размеры\" r WHERE r.id = d.id)"))
    faults << QString("%1 parts rows without their sizes row").arg(n);
  if (const int n = count("SELECT count(*) FROM \"Размеры\" r WHERE (SELECT count(*) FROM "
                          "\"Детали\" d WHERE d.id = r.id) <> 1"))
    faults << QString("%1 sizes rows without exactly one parts row").arg(n);
  for (const auto& [id, diameter] : reported) {
    QSqlQuery q(db);
    q.prepare(
        "SELECT r.\"р1\", count(d.\"ключ\") FROM \"Размеры\" r JOIN \"Детали\" d ON d.id = r.id "
        "WHERE r.id = ? GROUP BY r.\"р1\"");
    q.addBindValue(id);
    if (!q.exec() || !q.next())
      faults << QString("drill %1 reported but not stored whole").arg(id);
    else if (q.value(0).toDouble() != diameter || q.value(1).toInt() != 1)
      faults << QString("drill %1: р1 %2 (designed for %3), %4 parts rows")
                    .arg(id)
                    .arg(q.value(0).toDouble())
                    .arg(diameter)
                    .arg(q.value(1).toInt());
  }
  return faults;
}

}  // namespace virdal::test
