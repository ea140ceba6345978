// Writing the rows of another catalogue (an import) into the catalogue, in
// one transaction.

#include <QSqlQuery>
#include <QVariant>
#include <QSet>
#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "store/Catalogue.h"
#include "store/CatalogueSchema.h"
#include "sizing/SizeCalculation.h"
#include "store/SqlSteps.h"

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

// The designation column of a parts row.
constexpr int kDesignation = 1;
static_assert(std::string_view(kPartsTextColumns[kDesignation]) == "обозначение_детали");

// Whether each parts row's designation is in use: by the catalogue or by an
// earlier row of the same rows.
std::vector<bool> Clashes(QSqlDatabase& db, const CatalogueRows& rows) {
  std::vector<bool> clash(rows.parts.size(), false);
  QSet<QString> seen;
  QSqlQuery q = Prepare(db, schema::DesignationInUse());
  for (std::size_t i = 0; i < rows.parts.size(); ++i) {
    const std::optional<QString>& text = rows.parts[i].texts[kDesignation];
    if (!text) continue;
    if (seen.contains(*text)) {
      clash[i] = true;
      continue;
    }
    seen.insert(*text);
    q.bindValue(0, *text);
    Run(q);
    clash[i] = Next(q);
    q.finish();
  }
  return clash;
}

QStringList ClashTexts(const CatalogueRows& rows, const std::vector<bool>& clash) {
  QStringList texts;
  for (std::size_t i = 0; i < rows.parts.size(); ++i)
    if (clash[i] && !texts.contains(*rows.parts[i].texts[kDesignation]))
      texts << *rows.parts[i].texts[kDesignation];
  return texts;
}

}  // namespace

QStringList Catalogue::clashingDesignations(const CatalogueRows& rows) {
  QStringList texts;
  read("прочитать каталог", [&](QSqlDatabase& db) { texts = ClashTexts(rows, Clashes(db, rows)); });
  return texts;
}

ImportCounts Catalogue::importRows(const CatalogueRows& rows, bool append,
                                   const RowProgress& progress, ClashAnswer clash) {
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
    // The parts rows whose designation is in use, checked under the write
    // lock; the sizes rows named by none but skipped parts rows.
    std::vector<bool> clashes(rows.parts.size(), false);
    std::unordered_set<int> skippedSizes;
    if (append) {
      clashes = Clashes(db, rows);
      QStringList texts;
      for (const QString& t : ClashTexts(rows, clashes)) texts << Quote(t);
      if (!texts.isEmpty() && clash == ClashAnswer::Refuse)
        throw ImportError("Импорт не записан: обозначения сверл из файла уже есть в каталоге " +
                          Quote(displayName()).toStdString() + ": " +
                          texts.mid(0, 20).join(", ").toStdString() +
                          (texts.size() > 20 ? " и другие" : "") + " (всего " +
                          std::to_string(texts.size()) +
                          "). Выберите: дать им новые номера или пропустить их");
      if (clash == ClashAnswer::Skip) {
        std::unordered_set<int> kept;
        for (std::size_t i = 0; i < rows.parts.size(); ++i)
          if (rows.parts[i].id) (clashes[i] ? skippedSizes : kept).insert(*rows.parts[i].id);
        for (const int id : kept) skippedSizes.erase(id);
      }
    } else {
      // The rows come with the designations they have, repeats included: the
      // unique index is made again after them where it can be.
      Exec(db, "SAVEPOINT virdal_import");
      try {
        Exec(db, schema::DropDesignationIndex());
        Exec(db, "RELEASE SAVEPOINT virdal_import");
      } catch (const SqlFailure&) {
        Exec(db, "ROLLBACK TO SAVEPOINT virdal_import");
        Exec(db, "RELEASE SAVEPOINT virdal_import");
      }
    }
    // The numbers of the file's own rows are not given to renumbered ones.
    QSet<QString> fileTexts;
    QSet<long long> fileNumbers;
    long long nextNumber = 0;
    if (append && clash == ClashAnswer::Renumber) {
      for (std::size_t i = 0; i < rows.parts.size(); ++i) {
        if (clashes[i]) continue;
        if (rows.parts[i].texts[kDesignation]) fileTexts.insert(*rows.parts[i].texts[kDesignation]);
        if (rows.parts[i].номер_чертежа) fileNumbers.insert(*rows.parts[i].номер_чертежа);
      }
    }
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
        if (skippedSizes.count(r.id)) {
          ++counts.skippedSizesRows;
          tick();
          continue;
        }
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
      counts.sizesRows = static_cast<qint64>(rows.sizes.size()) - counts.skippedSizesRows;
      if (append && clash == ClashAnswer::Renumber)
        nextNumber = Single(db, schema::CountSizes()).toLongLong();

      QSqlQuery parts(db);
      if (!parts.prepare(schema::InsertImportedParts(!append)))
        throw RowFailure{"строки деталей", parts.lastError()};
      for (std::size_t i = 0; i < rows.parts.size(); ++i) {
        PartsRow r = rows.parts[i];
        if (clashes[i] && clash == ClashAnswer::Skip) {
          ++counts.skippedPartsRows;
          tick();
          continue;
        }
        if (clashes[i] && clash == ClashAnswer::Renumber) {
          const long long n = FreeNumber(db, nextNumber, fileTexts, fileNumbers);
          r.texts[kDesignation] = QString::fromStdString(DesignationFor(n));
          r.номер_чертежа = int(n);
          nextNumber = n + 1;
          ++counts.renumberedPartsRows;
        }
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
      counts.partsRows = static_cast<qint64>(rows.parts.size()) - counts.skippedPartsRows;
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
    // After the rows: the unique index where their designations allow it.
    keepIndexes(db);
  };
  try {
    indexesKept_ = false;
    write(job);
    rowCountKept_ = counted;
    indexesKept_ = true;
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
