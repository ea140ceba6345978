// Writing the rows of a legacy catalogue into a catalogue, in one transaction.

#include "MdbImport.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <unordered_map>

namespace virdal {

namespace {

[[noreturn]] void Fail(const QString& message) { throw MdbImportError(message.toStdString()); }

// Typed NULLs: PostgreSQL wants to know the type of every bound value.
template <typename T>
QVariant Value(const std::optional<T>& v) {
  return v ? QVariant::fromValue(*v) : QVariant(QMetaType::fromType<T>());
}

QString Joined(const QStringList& names) {
  QStringList quoted;
  for (const QString& n : names) quoted << '"' + n + '"';
  return quoted.join(", ");
}

QString Insert(const QString& table, const QStringList& columns, const QString& tail = {}) {
  return "INSERT INTO \"" + table + "\" (" + Joined(columns) + ") VALUES (" +
         QStringList(columns.size(), "?").join(", ") + ")" + tail;
}

// What the database said about its last failure; never an empty reason.
QString Reason(const QSqlDatabase& db) {
  const QString text = db.lastError().text().trimmed();
  if (!text.isEmpty()) return text;
  return db.isOpen() ? QStringLiteral("база данных не сообщила причину")
                     : QStringLiteral("нет соединения с каталогом");
}

class Transaction {
 public:
  explicit Transaction(QSqlDatabase db) : db_(std::move(db)) {
    if (!db_.transaction()) Fail("Не удаётся начать запись в каталог: " + Reason(db_));
  }
  ~Transaction() {
    if (!done_) db_.rollback();
  }
  void commit() {
    if (!db_.commit()) {
      const QString error = Reason(db_);
      db_.rollback();
      done_ = true;
      Fail("Импорт не записан в каталог: " + error);
    }
    done_ = true;
  }

 private:
  QSqlDatabase db_;
  bool done_ = false;
};

void Exec(QSqlQuery& q, const QString& what) {
  if (!q.exec()) Fail("Импорт отменён, каталог не изменён: " + what + ": " + q.lastError().text());
}

// Makes the next sizes id the catalogue assigns greater than `highest`.
void RaiseSizesCounter(Catalogue& catalogue, QSqlDatabase& db, qint64 highest) {
  const QString what = "счётчик id размеров";
  QSqlQuery q(db);
  if (catalogue.isPostgres()) {
    q.prepare("SELECT setval(pg_get_serial_sequence('\"Размеры\"', 'id'), ?, false)");
    q.addBindValue(highest + 1);
    Exec(q, what);
    return;
  }
  q.prepare("UPDATE sqlite_sequence SET seq = ? WHERE name = 'Размеры' AND seq < ?");
  q.addBindValue(highest);
  q.addBindValue(highest);
  Exec(q, what);
  QSqlQuery add(db);
  add.prepare(
      "INSERT INTO sqlite_sequence (name, seq) SELECT 'Размеры', ? WHERE NOT EXISTS "
      "(SELECT 1 FROM sqlite_sequence WHERE name = 'Размеры')");
  add.addBindValue(highest);
  Exec(add, what);
}

}  // namespace

MdbImportCounts WriteMdbCatalogue(Catalogue& catalogue, const MdbCatalogueRows& rows,
                                  bool append, const MdbProgress& progress) {
  // The catalogue stays open from the check to the commit.
  const Catalogue::Session session(catalogue);
  if (!append && !catalogue.isEmpty())
    Fail("Каталог «" + catalogue.displayName() +
         "» не пуст: строки файла можно только добавить к нему, под новыми id (--append)");

  QSqlDatabase db = session.database();
  // The statements outlive the transaction: on PostgreSQL they cannot be
  // freed inside a transaction a failure has aborted, only after the rollback.
  QSqlQuery sizes(db), parts(db);
  Transaction transaction(db);

  const qint64 total = static_cast<qint64>(rows.sizes.size() + rows.parts.size());
  qint64 done = 0;
  const auto tick = [&] {
    ++done;
    // The last call comes before the commit, so that a cancel still can.
    if (progress && (done % 64 == 0 || done == total)) progress(done, total);
  };
  if (progress) progress(0, total);

  QStringList sizesColumns;
  for (int i = 1; i <= 14; ++i) sizesColumns << "р" + QString::number(i);
  QStringList partsColumns{"код_детали"};
  for (const char* c : kMdbPartsTextColumns) partsColumns << QString::fromUtf8(c);
  partsColumns << "№_чертежа" << "id";
  if (!append) {
    sizesColumns.prepend("id");
    partsColumns.prepend("ключ");
  }

  // The new id of every sizes row of the file (append), or the ids kept.
  std::unordered_map<int, QVariant> newIds;
  newIds.reserve(rows.sizes.size());

  if (!sizes.prepare(Insert("Размеры", sizesColumns, append ? " RETURNING \"id\"" : QString())))
    Fail("Импорт отменён: " + sizes.lastError().text());
  for (const MdbSizesRow& r : rows.sizes) {
    int k = 0;
    if (!append) sizes.bindValue(k++, r.id);
    for (const auto& v : r.р) sizes.bindValue(k++, Value(v));
    Exec(sizes, "строка размеров id " + QString::number(r.id));
    if (append) {
      if (!sizes.next()) Fail("Импорт отменён: база данных не сообщила новый id строки размеров");
      newIds.emplace(r.id, sizes.value(0));
      sizes.finish();
    } else {
      newIds.emplace(r.id, r.id);
    }
    tick();
  }

  MdbImportCounts counts;
  counts.ignoredColumns = rows.ignoredColumns;
  counts.sizesRows = static_cast<qint64>(rows.sizes.size());
  if (!parts.prepare(Insert("Детали", partsColumns)))
    Fail("Импорт отменён: " + parts.lastError().text());
  for (const MdbPartsRow& r : rows.parts) {
    const auto link = r.id ? newIds.find(*r.id) : newIds.end();
    const bool orphan = link == newIds.end();
    if (orphan) ++counts.orphanPartsRows;
    int k = 0;
    if (!append) parts.bindValue(k++, r.ключ);
    parts.bindValue(k++, Value(r.код_детали));
    for (const auto& t : r.texts) parts.bindValue(k++, Value(t));
    parts.bindValue(k++, Value(r.номер_чертежа));
    if (!append)
      parts.bindValue(k++, Value(r.id));
    else
      parts.bindValue(k++, orphan ? QVariant(QMetaType::fromType<int>()) : link->second);
    Exec(parts, "строка деталей с ключом " + QString::number(r.ключ));
    tick();
  }
  counts.partsRows = static_cast<qint64>(rows.parts.size());

  sizes.finish();
  parts.finish();
  if (!append) {
    catalogue.syncIdentities();
    // An orphan parts row keeps the id it had (the sizes row it named is
    // gone); new drills must never get that id, or the row would name one.
    qint64 highestSizes = 0, highestNamed = 0;
    for (const MdbSizesRow& r : rows.sizes) highestSizes = std::max<qint64>(highestSizes, r.id);
    for (const MdbPartsRow& r : rows.parts)
      if (r.id) highestNamed = std::max<qint64>(highestNamed, *r.id);
    if (highestNamed > highestSizes) RaiseSizesCounter(catalogue, db, highestNamed);
  }
  transaction.commit();
  return counts;
}

MdbImportCounts ImportMdb(Catalogue& catalogue, const QString& mdbPath, bool append,
                          MdbProgress progress) {
  // Reading and writing each take half of the bar.
  const MdbCatalogueRows rows = ReadMdbCatalogue(mdbPath, [&](qint64 done, qint64 total) {
    if (progress) progress(done, 2 * total);
  });
  return WriteMdbCatalogue(catalogue, rows, append, [&](qint64 done, qint64 total) {
    if (progress) progress(total + done, 2 * total);
  });
}

}  // namespace virdal
