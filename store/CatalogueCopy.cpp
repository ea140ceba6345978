// Reading every row of the catalogue, for a copy into another one.

#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include "sizing/Sizes.h"
#include "store/Catalogue.h"
#include "store/CatalogueSchema.h"
#include "store/SqlSteps.h"

namespace virdal {

namespace {

template <typename T>
std::optional<T> Optional(const QVariant& v) {
  if (v.isNull()) return std::nullopt;
  return v.value<T>();
}

// The columns of `table` that the catalogue has no place for.
QStringList ExtraColumns(QSqlDatabase& db, const QString& table, const QStringList& known) {
  QStringList extra;
  const QSqlRecord shape = Exec(db, schema::SelectShape(table)).record();
  for (int i = 0; i < shape.count(); ++i)
    if (!known.contains(shape.fieldName(i))) extra << table + "." + shape.fieldName(i);
  return extra;
}

}  // namespace

CatalogueRows Catalogue::readRows() {
  CatalogueRows rows;
  read("прочитать строки каталога", [&](QSqlDatabase& db) {
    rows = CatalogueRows{};
    // Both tables from one state: a drill stored meanwhile by another
    // designer is either copied whole or not at all.
    Exec(db, schema::BeginSnapshot(isPostgres()));
    try {
      QStringList sizeColumns{"id"};
      for (const char* n : kSizeNames) sizeColumns << QString::fromUtf8(n);
      QStringList partsColumns{"ключ", "код_детали"};
      for (const char* n : kPartsTextColumns) partsColumns << QString::fromUtf8(n);
      partsColumns << "№_чертежа" << "id";
      rows.ignoredColumns = ExtraColumns(db, "Размеры", sizeColumns) +
                            ExtraColumns(db, "Детали", partsColumns);

      QSqlQuery sizes = Exec(db, schema::SelectAllSizes());
      while (Next(sizes)) {
        SizesRow r;
        r.id = sizes.value(0).toInt();
        for (int k = 0; k < 14; ++k) r.р[k] = Optional<double>(sizes.value(k + 1));
        rows.sizes.push_back(r);
      }
      QSqlQuery parts = Exec(db, schema::SelectAllParts());
      while (Next(parts)) {
        PartsRow r;
        r.ключ = parts.value(0).toInt();
        r.код_детали = Optional<int>(parts.value(1));
        for (int k = 0; k < 5; ++k) r.texts[k] = Optional<QString>(parts.value(2 + k));
        r.номер_чертежа = Optional<int>(parts.value(7));
        r.id = Optional<int>(parts.value(8));
        rows.parts.push_back(std::move(r));
      }
      sizes.finish();
      parts.finish();
      Exec(db, "COMMIT");
    } catch (...) {
      try {
        Exec(db, "ROLLBACK");
      } catch (const SqlFailure&) {
        // The connection is gone; the read is told by what failed first.
      }
      throw;
    }
  });
  return rows;
}

}  // namespace virdal
