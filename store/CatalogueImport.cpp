// Writing the rows of another catalogue (an import) into the catalogue, in
// one transaction.

#include <QSqlQuery>
#include <QVariant>
#include <algorithm>
#include <unordered_map>

#include "Catalogue.h"
#include "CatalogueSchema.h"
#include "SqlSteps.h"

namespace virdal {

namespace {

// Typed NULLs: PostgreSQL wants to know the type of every bound value.
template <typename T>
QVariant Value(const std::optional<T>& v) {
  return v ? QVariant::fromValue(*v) : QVariant(QMetaType::fromType<T>());
}

// A statement of the import that failed, with the row it was writing.
struct RowFailure {
  QString what;
  QSqlError error;
};

void Exec(QSqlQuery& q, const QString& what) {
  if (!q.exec()) throw RowFailure{what, q.lastError()};
}

}  // namespace

ImportCounts Catalogue::importRows(const CatalogueRows& rows, bool append,
                                   const RowProgress& progress) {
  // The catalogue stays open from the check to the commit.
  const Session session(*this);
  if (!append && !isEmpty())
    throw ImportError("Каталог " + Quote(displayName()).toStdString() +
                      " не пуст: строки файла можно только добавить к нему, под новыми id "
                      "(--append)");

  const qint64 total = static_cast<qint64>(rows.sizes.size() + rows.parts.size());
  ImportCounts counts;
  std::optional<RowFailure> failed;
  WriteJob job;
  job.doing = "записать импорт";
  job.notDone = "импорт не записан";
  job.unknownOutcome = "записан ли импорт, неизвестно — проверьте список сверл (импорт либо "
                       "записан целиком, либо не записан)";
  bool counted = false;
  job.op = [&](QSqlDatabase& db) {
    failed.reset();
    // The rows written are counted like a design's.
    counted = keepRowCount(db);
    counts = ImportCounts{};
    counts.ignoredColumns = rows.ignoredColumns;
    qint64 done = 0;
    const auto tick = [&] {
      ++done;
      // The last call comes before the commit, so that a cancel still can.
      if (progress && (done % 64 == 0 || done == total)) progress(done, total);
    };
    if (progress) progress(0, total);

    // The new id of every sizes row of the other catalogue (append), or the
    // ids kept.
    std::unordered_map<int, QVariant> newIds;
    newIds.reserve(rows.sizes.size());
    try {
      QSqlQuery sizes(db);
      if (!sizes.prepare(schema::InsertImportedSizes(!append)))
        throw RowFailure{"строки размеров", sizes.lastError()};
      for (const SizesRow& r : rows.sizes) {
        int k = 0;
        if (!append) sizes.bindValue(k++, r.id);
        for (const auto& v : r.р) sizes.bindValue(k++, Value(v));
        Exec(sizes, "строка размеров id " + QString::number(r.id));
        if (append) {
          if (!Next(sizes))
            throw ImportError("Импорт отменён: база данных не сообщила новый id строки размеров");
          newIds.emplace(r.id, sizes.value(0));
          sizes.finish();
        } else {
          newIds.emplace(r.id, r.id);
        }
        tick();
      }
      counts.sizesRows = static_cast<qint64>(rows.sizes.size());

      QSqlQuery parts(db);
      if (!parts.prepare(schema::InsertImportedParts(!append)))
        throw RowFailure{"строки деталей", parts.lastError()};
      for (const PartsRow& r : rows.parts) {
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
    } catch (const RowFailure& f) {
      // Told with the row at fault, after the rollback.
      failed = f;
      throw SqlFailure{f.error};
    }

    if (!append) {
      // An orphan parts row keeps the id it had (the sizes row it named is
      // gone); new drills must never get that id, or the row would name one.
      qint64 highestSizes = 0, highestNamed = 0;
      for (const SizesRow& r : rows.sizes) highestSizes = std::max<qint64>(highestSizes, r.id);
      for (const PartsRow& r : rows.parts)
        if (r.id) highestNamed = std::max<qint64>(highestNamed, *r.id);
      setNextIds(db, highestNamed > highestSizes ? highestNamed : 0);
    }
  };
  try {
    write(job);
    rowCountKept_ = counted;
  } catch (const ImportError&) {
    throw;
  } catch (const CatalogueError& e) {
    if (failed)
      throw ImportError("Импорт отменён, каталог не изменён: " + failed->what.toStdString() +
                        ": " + failed->error.text().toStdString());
    throw ImportError(std::string("Импорт не записан в каталог: ") + e.what());
  }
  return counts;
}

}  // namespace virdal
