#pragma once
// The rows the catalogue's jobs give and take, as the program holds them:
// the drill list, the drill table, a new drill, and the rows of another
// catalogue being imported. Column names are the catalogue's own.

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QtGlobal>
#include <array>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace virdal {

// One row of the drill table (the view Запрос1) as it was read: its key
// ключ, and every other column of the view by name (id, код_детали …
// №_чертежа, р1 … р14), NULL as a null QVariant.
struct DrillTableRow {
  qlonglong key = 0;
  QVariantMap values;
};

struct DrillListEntry {
  QString idText;  // the parts row's id in decimal ("" when NULL)
  QString text;    // обозначение_детали, two blanks, наименование_детали
};

// One entry of the drill list as it is read: UTF-8, valid during the call
// it is handed to only.
struct DrillListText {
  std::string_view idText;
  std::string_view text;
};

struct DesignedDrill {
  int id = 0;              // the new sizes row's id
  long long rowCount = 0;  // rows of Размеры after the new one
  QString designation;
};

// One row of Размеры as another catalogue stores it: NULL values stay empty.
struct SizesRow {
  int id = 0;
  std::array<std::optional<double>, 14> р{};
};

// The five text columns of Детали, in table order.
inline constexpr std::array<const char*, 5> kPartsTextColumns = {
    "наименование_детали", "обозначение_детали", "масса_детали", "код_материала",
    "наименование_и_марка_материала"};

// One row of Детали as another catalogue stores it: a NULL is empty, an
// empty text is "".
struct PartsRow {
  int ключ = 0;
  std::optional<int> код_детали;
  std::array<std::optional<QString>, 5> texts;  // kPartsTextColumns
  std::optional<int> номер_чертежа;             // №_чертежа
  std::optional<int> id;
};

// The rows of another catalogue (a legacy file being imported).
struct CatalogueRows {
  std::vector<SizesRow> sizes;  // in the other catalogue's order
  std::vector<PartsRow> parts;  // in the other catalogue's order
  // Columns of the two tables that the catalogue has no place for (a user's
  // own additions), as "Таблица.столбец": they are not imported.
  QStringList ignoredColumns;
};

struct ImportCounts {
  QStringList ignoredColumns;  // as in CatalogueRows
  qint64 sizesRows = 0;
  qint64 partsRows = 0;
  // Parts rows whose id names no sizes row of the other catalogue (or is
  // NULL). A plain import keeps their id as it is; an append stores NULL
  // instead, since the old number would name an unrelated drill.
  qint64 orphanPartsRows = 0;
  // Parts rows of an append whose designation was in use: given new numbers,
  // or left out (with the sizes rows only they named).
  qint64 renumberedPartsRows = 0;
  qint64 skippedPartsRows = 0;
  qint64 skippedSizesRows = 0;
};

// Called now and then with the rows done so far and the rows in all. It may
// throw to cancel: the exception goes through, nothing is written.
using RowProgress = std::function<void(qint64 done, qint64 total)>;

}  // namespace virdal
