#pragma once
// The catalogue's tables, view and triggers, and the statements that use
// them, for SQLite and PostgreSQL. Column names are the catalogue's own.

#include <QString>
#include <QStringList>
#include <array>
#include <map>
#include <optional>
#include <vector>

namespace virdal::schema {

enum class ColumnType { Id, Integer, Double, Text50 };

struct Column {
  QString name;
  ColumnType type;
};

struct Object {
  QString name;  // Размеры, Детали, Запрос1
  bool isView = false;
  std::vector<Column> columns;
};

// The two tables and the view, in creation order.
const std::vector<Object>& Objects();

// The five part texts of the drawing, in the order they are read.
inline constexpr std::array<const char*, 5> kDrawingTextColumns = {
    "обозначение_детали", "наименование_детали", "наименование_и_марка_материала", "код_материала",
    "масса_детали"};

// What a database holds under one of the catalogue's names, as its kind of
// database tells it.
struct FoundColumn {
  QString name;
  QString declared;                // the type as the database names it
  std::optional<ColumnType> type;  // what that type holds; nothing when no catalogue type
  bool autoAssigned = false;       // values given by the database (autoincrement, identity)
};
struct FoundObject {
  bool isView = false;
  std::vector<FoundColumn> columns;
};

// Refuses a database that is not a catalogue: compares `found` (by object
// name; an object missing from it is not in the database) with Objects() and
// throws CatalogueError naming the first problems: "`subject` не является
// каталогом сверл: …. `unchanged`".
void CheckObjects(const std::map<QString, FoundObject>& found, const QString& subject,
                  const QString& unchanged);

QStringList SqliteStatements();
QStringList SqliteTriggerStatements(bool ifNotExists);
QStringList PostgresStatements();
QStringList PostgresTriggerStatements();

// The row count of Размеры kept in the catalogue: the table Счётчики with
// one row ('Размеры', count), kept by triggers of Размеры in the same
// transaction as every insert and delete, so that a design reads RowCount
// without counting the table; and a row ('Детали', count) kept the same way
// by triggers of Детали, the drill list's length. A catalogue made before it has none: its first
// design or import adds it (KeepRowCount…), in that write's transaction.
inline constexpr const char* kCounterTable = "Счётчики";
// The triggers that keep the count (SQLite: one on insert, one on delete;
// PostgreSQL: those and one on truncate).
QStringList SqliteRowCountTriggers();
QStringList PostgresRowCountTriggers();
// Adds what is missing of the count to a catalogue and sets the count from
// the table, inside a write transaction (which holds Размеры against other
// writers meanwhile).
QStringList SqliteKeepRowCount();
QStringList PostgresKeepRowCount();
// How much of the count the catalogue has: the table and the triggers found;
// RowCountParts when it is whole.
QString SqliteRowCountParts();
QString PostgresRowCountParts();
int RowCountParts(bool postgres);
// Writes the counter row from the table when it is missing.
QString RestoreRowCount();
QString SelectRowCount();  // the counter row's count
QString SelectPartsRowCount();  // the count of Детали, when its row is there

// The indexes of the catalogue's look-ups: a drill by its sizes (narrowed on
// р1 and р2), a designation and a drawing number in use. The designation's
// is unique (kDesignationIndex); a catalogue that already holds two drills
// of one designation gets a plain one instead (kDesignationLookup).
inline constexpr const char* kSizesIndex = "Размеры_р1_р2";
inline constexpr const char* kDesignationIndex = "Детали_обозначение";
inline constexpr const char* kDesignationLookup = "Детали_обозначение_поиск";
inline constexpr const char* kDrawingNumberIndex = "Детали_№_чертежа";
// The find's indexes: the depth (р2; a diameter is found through
// kSizesIndex, whose first column is р1) and, on PostgreSQL, the designation
// compared by bytes (collation "C"), whatever the database's own collation,
// for a designation's beginning as a range. SQLite compares texts by bytes
// already: its designation index serves.
inline constexpr const char* kDepthIndex = "Размеры_р2";
inline constexpr const char* kDesignationBytesIndex = "Детали_обозначение_байты";
// CREATE INDEX IF NOT EXISTS of `name`, one of the above (the same for both
// kinds of database but kDesignationBytesIndex, PostgreSQL's only).
QString CreateIndex(const char* name);
// The names of the catalogue's indexes on Размеры and Детали.
QString SqliteIndexNames();
QString PostgresIndexNames();
// The designations held by more than one parts row, each with its ids
// (text, ids joined by ", "), at most 20.
QString SqliteDuplicateDesignations();
QString PostgresDuplicateDesignations();

// The first drill, in ключ order, whose 14 sizes equal the 14 bound values
// exactly and whose parts row has every text a drawing needs: id and
// designation. NULL equals nothing.
QString SelectDrillWithSizes();
// A row when the designation bound first or the drawing number bound second
// is in use.
QString NumberInUse();
QString DesignationInUse();  // a row when the bound designation is in use
QString DropDesignationIndex();

// The drill list: ключ, the entry text and the id text of parts rows, in
// ключ order (DrillListColumns).
// ключ > ?: the rows not read yet of a streamed list; `uniqueDesignations`:
// the catalogue has kDesignationIndex, so no entry needs its id told.
QString SelectDrillListAfter(bool uniqueDesignations);
QString SelectDrillListFrom();    // ключ >= ?, LIMIT ? OFFSET ?
QString SelectDrillListDownFrom();  // ключ <= ?, from it down, LIMIT ? OFFSET ?
// The entries and the highest ключ, each its own select (SQLite counts a
// table by its smallest index only when the count is asked alone).
QString CountDrillList();
QString CountDrillListBetween();  // the entries with ? <= ключ < ?
QString LastDrillListKey();       // the highest ключ (NULL when none)
QString DrillListEntryText();     // the entry's text as an expression over Детали
// ключ >= ? and the entry text matches the pattern bound second
// (SqlitePrefixPattern / PostgresPrefixPattern), in ключ order.
QString SqliteDrillListMatching();
QString PostgresDrillListMatching();
// A pattern that the entries beginning with `prefix` match, letter case
// ignored: each letter as the set of its cases, everything else as itself.
QString SqlitePrefixPattern(const QString& prefix);    // for GLOB
QString PostgresPrefixPattern(const QString& prefix);  // for ~, a regular expression
QString SelectSizesById();      // р1 … р14 of the row id = ?
QString InsertSizes();          // 14 values; returns id
QString InsertParts();          // the eight columns of a new drill
QString CountSizes();           // the rows of Размеры, counted
QString CountFirstRows();       // 0 when both tables are empty
QString SelectPartTextsById();  // kPartTextColumns of the parts row id = ?
QString SelectDrillTable();     // every column of Запрос1, in ключ order
// An import's rows: every column of the table but the one the database
// assigns, unless `keepIds`; the sizes insert returns the new id then.
QString InsertImportedSizes(bool keepIds);
QString InsertImportedParts(bool keepIds);
// Every row of a table as a copy reads it: Размеры as id, р1 … р14 in id
// order; Детали as ключ and the columns of InsertImportedParts, in ключ order.
QString SelectAllSizes();
QString SelectAllParts();
// A read of both tables that sees one state of the catalogue.
QString BeginSnapshot(bool postgres);
// No rows, every column of `table` (Размеры or Детали): the table's shape.
QString SelectShape(const QString& table);

}  // namespace virdal::schema
