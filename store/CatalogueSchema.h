#pragma once
// The catalogue's tables, view and triggers, and the statements that use
// them, for SQLite and PostgreSQL. Column names are the catalogue's own.

#include <QString>
#include <QStringList>
#include <array>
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
inline constexpr std::array<const char*, 5> kPartTextColumns = {
    "обозначение_детали", "наименование_детали", "наименование_и_марка_материала", "код_материала",
    "масса_детали"};

QStringList SqliteStatements();
QStringList SqliteTriggerStatements(bool ifNotExists);
QString SqliteCountIndex();
QStringList PostgresStatements();
QStringList PostgresTriggerStatements();

QString SelectSizesById();                   // р1 … р14 of the row id = ?
QString InsertSizes(bool postgres);          // 14 values; returns id
QString InsertParts();                       // the eight columns of a new drill
QString SelectPartTextsById(bool postgres);  // kPartTextColumns of the parts row id = ?

}  // namespace virdal::schema
