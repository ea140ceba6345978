#include "CatalogueSchema.h"

#include "Sizes.h"

namespace virdal::schema {

namespace {

QString Q(const QString& name) { return '"' + name + '"'; }

QStringList SizeNames() {
  QStringList names;
  for (const char* n : kSizeNames) names << QString::fromUtf8(n);
  return names;
}

// Text columns of Детали, in table order.
const QStringList kPartsText = {"наименование_детали", "обозначение_детали", "масса_детали",
                                "код_материала", "наименование_и_марка_материала"};

QString Joined(const QStringList& names, const QString& prefix, const QString& sep = ", ") {
  QStringList out;
  for (const QString& n : names) out << prefix + Q(n);
  return out.join(sep);
}

QStringList PartsColumns() {
  return QStringList{"код_детали"} + kPartsText + QStringList{"№_чертежа", "id"};
}

QStringList EditableParts() {
  return QStringList{"код_детали"} + kPartsText + QStringList{"№_чертежа"};
}

QString Assignments(const QStringList& names) {
  QStringList out;
  for (const QString& n : names) out << Q(n) + " = NEW." + Q(n);
  return out.join(", ");
}

QString ViewSelect() {
  return "SELECT d.\"ключ\", " +
         Joined(QStringList{"код_детали"} + kPartsText + QStringList{"№_чертежа"}, "d.") +
         ", r.id AS id, " + Joined(SizeNames(), "r.") +
         " FROM \"Детали\" AS d LEFT JOIN \"Размеры\" AS r ON r.id = d.id";
}

}  // namespace

const std::vector<Object>& Objects() {
  static const std::vector<Object> objects = [] {
    std::vector<Object> v;
    Object sizes{"Размеры", false, {{"id", ColumnType::Id}}};
    for (const QString& n : SizeNames()) sizes.columns.push_back({n, ColumnType::Double});
    Object parts{"Детали", false, {{"ключ", ColumnType::Id}, {"код_детали", ColumnType::Integer}}};
    for (const QString& n : kPartsText) parts.columns.push_back({n, ColumnType::Text50});
    parts.columns.push_back({"№_чертежа", ColumnType::Integer});
    parts.columns.push_back({"id", ColumnType::Integer});
    Object view{"Запрос1", true, {}};
    for (const Column& c : parts.columns)
      if (c.name != "id") view.columns.push_back(c);
    view.columns.push_back({"id", ColumnType::Id});
    for (const QString& n : SizeNames()) view.columns.push_back({n, ColumnType::Double});
    v.push_back(sizes);
    v.push_back(parts);
    v.push_back(view);
    return v;
  }();
  return objects;
}

QStringList SqliteStatements() {
  // AUTOINCREMENT: an id is never given twice, even after the highest drill
  // was deleted, so an old parts row can never name a new drill. The checks
  // refuse what the columns' types and lengths do not allow.
  QStringList sizes;
  for (const QString& n : SizeNames())
    sizes << Q(n) + " REAL CHECK (typeof(" + Q(n) + ") IN ('real', 'null'))";
  QStringList parts;
  auto integer = [](const QString& n) {
    return Q(n) + " INTEGER CHECK (typeof(" + Q(n) + ") IN ('integer', 'null'))";
  };
  parts << integer("код_детали");
  for (const QString& n : kPartsText)
    parts << Q(n) + " VARCHAR(50) CHECK (length(" + Q(n) + ") <= 50)";
  parts << integer("№_чертежа") << integer("id");
  QStringList s;
  s << "CREATE TABLE \"Размеры\" (id INTEGER PRIMARY KEY AUTOINCREMENT, " + sizes.join(", ") + ")";
  s << "CREATE TABLE \"Детали\" (\"ключ\" INTEGER PRIMARY KEY AUTOINCREMENT, " + parts.join(", ") +
           ")";
  s << "CREATE INDEX \"Детали_id\" ON \"Детали\" (id)";
  s << SqliteCountIndex();
  s << "CREATE VIEW \"Запрос1\" AS " + ViewSelect();
  s << SqliteTriggerStatements(false);
  return s;
}

QString SqliteCountIndex() {
  // The row count of every design reads this small index, not the table.
  return "CREATE INDEX IF NOT EXISTS \"Размеры_id\" ON \"Размеры\" (id)";
}

QStringList SqliteTriggerStatements(bool ifNotExists) {
  const QString create = ifNotExists ? "CREATE TRIGGER IF NOT EXISTS " : "CREATE TRIGGER ";
  QStringList sizeChanged;
  for (const QString& n : SizeNames()) sizeChanged << "NEW." + Q(n) + " IS NOT OLD." + Q(n);
  return {
      // An edit of a cell goes to the table the column belongs to.
      create +
          "\"Запрос1_изменение\" INSTEAD OF UPDATE ON \"Запрос1\" BEGIN "
          "SELECT RAISE(ABORT, 'Столбцы «ключ» и «id» назначает база данных; их не изменить') "
          "WHERE NEW.\"ключ\" IS NOT OLD.\"ключ\" OR NEW.id IS NOT OLD.id; "
          "SELECT RAISE(ABORT, 'У этой детали нет строки размеров: размеры не изменить') "
          "WHERE OLD.id IS NULL AND (" +
          sizeChanged.join(" OR ") +
          "); "
          "UPDATE \"Детали\" SET " +
          Assignments(EditableParts()) +
          " WHERE \"ключ\" = OLD.\"ключ\"; "
          "UPDATE \"Размеры\" SET " +
          Assignments(SizeNames()) + " WHERE id = OLD.id; END",
      // Deleting a drill removes both its rows; a sizes row still named by
      // another parts row stays.
      create +
          "\"Запрос1_удаление\" INSTEAD OF DELETE ON \"Запрос1\" BEGIN "
          "DELETE FROM \"Детали\" WHERE \"ключ\" = OLD.\"ключ\"; "
          "DELETE FROM \"Размеры\" WHERE id = OLD.id AND NOT EXISTS "
          "(SELECT 1 FROM \"Детали\" WHERE id = OLD.id); END",
  };
}

QStringList PostgresStatements() {
  QStringList sizes;
  for (const QString& n : SizeNames()) sizes << Q(n) + " double precision";
  QStringList parts;
  parts << "\"код_детали\" integer";
  for (const QString& n : kPartsText) parts << Q(n) + " varchar(50)";
  parts << "\"№_чертежа\" integer"
        << "id integer";
  QStringList s;
  s << "CREATE TABLE \"Размеры\" (id integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, " +
           sizes.join(", ") + ")";
  s << "CREATE TABLE \"Детали\" (\"ключ\" integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, " +
           parts.join(", ") + ")";
  s << "CREATE INDEX \"Детали_id\" ON \"Детали\" (id)";
  s << "CREATE VIEW \"Запрос1\" AS " + ViewSelect();
  s << PostgresTriggerStatements();
  return s;
}

QStringList PostgresTriggerStatements() {
  QStringList newSizes, oldSizes;
  for (const QString& n : SizeNames()) newSizes << "NEW." + Q(n), oldSizes << "OLD." + Q(n);
  return {
      "CREATE OR REPLACE FUNCTION \"Запрос1_изменение\"() RETURNS trigger LANGUAGE plpgsql AS $f$ "
      "BEGIN "
      "IF NEW.\"ключ\" IS DISTINCT FROM OLD.\"ключ\" OR NEW.id IS DISTINCT FROM OLD.id THEN "
      "RAISE EXCEPTION 'Столбцы «ключ» и «id» назначает база данных; их не изменить'; END IF; "
      "IF OLD.id IS NULL AND ROW(" +
          newSizes.join(", ") + ") IS DISTINCT FROM ROW(" + oldSizes.join(", ") +
          ") THEN "
          "RAISE EXCEPTION 'У этой детали нет строки размеров: размеры не изменить'; END IF; "
          "UPDATE \"Детали\" SET " +
          Assignments(EditableParts()) +
          " WHERE \"ключ\" = OLD.\"ключ\"; "
          "UPDATE \"Размеры\" SET " +
          Assignments(SizeNames()) +
          " WHERE id = OLD.id; "
          "RETURN NEW; END $f$",
      "CREATE OR REPLACE FUNCTION \"Запрос1_удаление\"() RETURNS trigger LANGUAGE plpgsql AS $f$ "
      "BEGIN "
      "DELETE FROM \"Детали\" WHERE \"ключ\" = OLD.\"ключ\"; "
      "DELETE FROM \"Размеры\" WHERE id = OLD.id AND NOT EXISTS "
      "(SELECT 1 FROM \"Детали\" WHERE id = OLD.id); "
      "RETURN OLD; END $f$",
      "DROP TRIGGER IF EXISTS \"Запрос1_изменение\" ON \"Запрос1\"",
      "CREATE TRIGGER \"Запрос1_изменение\" INSTEAD OF UPDATE ON \"Запрос1\" FOR EACH ROW "
      "EXECUTE FUNCTION \"Запрос1_изменение\"()",
      "DROP TRIGGER IF EXISTS \"Запрос1_удаление\" ON \"Запрос1\"",
      "CREATE TRIGGER \"Запрос1_удаление\" INSTEAD OF DELETE ON \"Запрос1\" FOR EACH ROW "
      "EXECUTE FUNCTION \"Запрос1_удаление\"()",
  };
}

QString SelectSizesById() {
  return "SELECT " + Joined(SizeNames(), "") + " FROM \"Размеры\" WHERE id = ?";
}

QString InsertSizes(bool) {
  QStringList marks;
  for (int i = 0; i < 14; ++i) marks << "?";
  return "INSERT INTO \"Размеры\" (" + Joined(SizeNames(), "") + ") VALUES (" + marks.join(", ") +
         ") RETURNING id";
}

QString InsertParts() {
  return "INSERT INTO \"Детали\" (" + Joined(PartsColumns(), "") +
         ") VALUES (?, ?, ?, ?, ?, ?, ?, ?)";
}

QString SelectPartTextsById(bool) {
  QStringList cols;
  for (const char* c : kPartTextColumns) cols << QString::fromUtf8(c);
  return "SELECT " + Joined(cols, "") + " FROM \"Детали\" WHERE id = ? ORDER BY \"ключ\" LIMIT 1";
}

}  // namespace virdal::schema
