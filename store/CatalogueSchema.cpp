#include "store/CatalogueSchema.h"

#include "store/Catalogue.h"
#include "sizing/Sizes.h"
#include "store/SqlSteps.h"

namespace virdal::schema {

namespace {

QString Q(const QString& name) { return '"' + name + '"'; }

QStringList SizeNames() {
  QStringList names;
  for (const char* n : kSizeNames) names << QString::fromUtf8(n);
  return names;
}

// Text columns of Детали, in table order.
const QStringList kPartsText = [] {
  QStringList names;
  for (const char* n : kPartsTextColumns) names << QString::fromUtf8(n);
  return names;
}();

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

namespace {

QString TypeName(ColumnType t) {
  switch (t) {
    case ColumnType::Id:
    case ColumnType::Integer:
      return "целый";
    case ColumnType::Double:
      return "вещественный";
    case ColumnType::Text50:
      return "текстовый";
  }
  return {};
}

// Id and Integer columns hold the same values.
bool SameType(ColumnType a, ColumnType b) {
  const auto holds = [](ColumnType t) { return t == ColumnType::Id ? ColumnType::Integer : t; };
  return holds(a) == holds(b);
}

// The problems of one object, each naming the object or column.
QStringList ObjectProblems(const Object& want, const FoundObject& found) {
  QStringList problems;
  const QString where =
      want.isView ? "в представлении " + Quote(want.name) : "в таблице " + Quote(want.name);
  for (const Column& c : want.columns) {
    const FoundColumn* f = nullptr;
    for (const FoundColumn& fc : found.columns)
      if (fc.name == c.name) f = &fc;
    if (!f) {
      problems << "нет столбца " + Quote(c.name) + " " + where;
      continue;
    }
    // A view's computed column may have no declared type (SQLite).
    if (!f->type && want.isView && f->declared.isEmpty()) continue;
    if (!f->type || !SameType(*f->type, c.type))
      problems << "столбец " + Quote(c.name) + " " + where + " имеет тип " + Quote(f->declared) +
                      " вместо типа «" + TypeName(c.type) + "»";
    else if (c.type == ColumnType::Id && !want.isView && !f->autoAssigned)
      problems << "столбец " + Quote(c.name) + " " + where +
                      " не получает значения от базы данных (нет автоувеличения)";
  }
  return problems;
}

}  // namespace

void CheckObjects(const std::map<QString, FoundObject>& found, const QString& subject,
                  const QString& unchanged) {
  QStringList missing, problems;
  for (const Object& o : Objects()) {
    const auto it = found.find(o.name);
    if (it == found.end()) {
      missing << (o.isView ? "нет представления " : "нет таблицы ") + Quote(o.name);
      continue;
    }
    if (it->second.isView != o.isView) {
      missing << Quote(o.name) + (o.isView ? " не представление" : " не таблица");
      continue;
    }
    problems << ObjectProblems(o, it->second);
  }
  problems = missing + problems;
  if (!problems.isEmpty())
    throw CatalogueError((subject + " не является каталогом сверл: " +
                          problems.mid(0, 5).join("; ") + (problems.size() > 5 ? " и другое" : "") +
                          ". " + unchanged)
                             .toStdString());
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
  for (const char* index : {kSizesIndex, kDesignationIndex, kDrawingNumberIndex, kDepthIndex})
    s << CreateIndex(index);
  s << "CREATE VIEW \"Запрос1\" AS " + ViewSelect();
  s << SqliteTriggerStatements(false);
  s << SqliteKeepRowCount();
  return s;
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
  for (const char* index :
       {kSizesIndex, kDesignationIndex, kDrawingNumberIndex, kDepthIndex, kDesignationBytesIndex})
    s << CreateIndex(index);
  s << "CREATE VIEW \"Запрос1\" AS " + ViewSelect();
  s << PostgresTriggerStatements();
  s << PostgresKeepRowCount();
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

namespace {

const QString kCounter = Q(QString::fromUtf8(kCounterTable));
const QString kCountedRow = "\"таблица\" = 'Размеры'";
const QString kCountedParts = "\"таблица\" = 'Детали'";
// The triggers of Размеры, then those of Детали (the list's count).
const QStringList kSqliteCountTriggers = {"\"Размеры_счёт_вставка\"", "\"Размеры_счёт_удаление\"",
                                          "\"Детали_счёт_вставка\"", "\"Детали_счёт_удаление\""};
const QStringList kPostgresCountTriggers = {"\"Размеры_счёт_вставка\"", "\"Размеры_счёт_удаление\"",
                                            "\"Размеры_счёт_очистка\"",  "\"Детали_счёт_вставка\"",
                                            "\"Детали_счёт_удаление\"",  "\"Детали_счёт_очистка\""};

// Both counter rows set from their tables, made when missing.
QStringList SetCountsFromTables(const QString& upsert) {
  QStringList s;
  for (const char* table : {"Размеры", "Детали"})
    s << "INSERT INTO " + kCounter + " (\"таблица\", \"строк\") SELECT '" + QString::fromUtf8(table) +
             "', count(*) FROM \"" + QString::fromUtf8(table) + "\" " + upsert;
  return s;
}

QString Unquoted(const QString& name) { return name.mid(1, name.size() - 2); }

}  // namespace

QStringList SqliteRowCountTriggers() {
  return {
      "CREATE TRIGGER " + kSqliteCountTriggers[0] + " AFTER INSERT ON \"Размеры\" BEGIN UPDATE " +
          kCounter + " SET \"строк\" = \"строк\" + 1 WHERE " + kCountedRow + "; END",
      "CREATE TRIGGER " + kSqliteCountTriggers[1] + " AFTER DELETE ON \"Размеры\" BEGIN UPDATE " +
          kCounter + " SET \"строк\" = \"строк\" - 1 WHERE " + kCountedRow + "; END",
      "CREATE TRIGGER " + kSqliteCountTriggers[2] + " AFTER INSERT ON \"Детали\" BEGIN UPDATE " +
          kCounter + " SET \"строк\" = \"строк\" + 1 WHERE " + kCountedParts + "; END",
      "CREATE TRIGGER " + kSqliteCountTriggers[3] + " AFTER DELETE ON \"Детали\" BEGIN UPDATE " +
          kCounter + " SET \"строк\" = \"строк\" - 1 WHERE " + kCountedParts + "; END",
  };
}

QStringList SqliteKeepRowCount() {
  QStringList s;
  s << "CREATE TABLE IF NOT EXISTS " + kCounter +
           " (\"таблица\" VARCHAR(50) PRIMARY KEY, \"строк\" INTEGER NOT NULL)";
  // Triggers made anew: a count that went without one of them is counted again.
  for (const QString& t : kSqliteCountTriggers) s << "DROP TRIGGER IF EXISTS " + t;
  s << SqliteRowCountTriggers();
  s << SetCountsFromTables("WHERE true ON CONFLICT (\"таблица\") DO UPDATE SET \"строк\" = excluded.\"строк\"");
  return s;
}

QString SqliteRowCountParts() {
  QStringList names;
  for (const QString& t : kSqliteCountTriggers) names << "'" + Unquoted(t) + "'";
  return "SELECT count(*) FROM sqlite_master WHERE (type = 'table' AND name = '" +
         QString::fromUtf8(kCounterTable) + "') OR (type = 'trigger' AND tbl_name IN ('Размеры', 'Детали') AND "
         "name IN (" + names.join(", ") + "))";
}

QStringList PostgresRowCountTriggers() {
  // Statement triggers with the rows of the statement: one update of the
  // counter row a statement, however many rows it writes (an import, a bulk
  // insert). The update holds the counter row until the commit, so that
  // designers saving at the same moment count one after another.
  return {
      "CREATE OR REPLACE FUNCTION \"Размеры_счёт\"() RETURNS trigger LANGUAGE plpgsql AS $f$ "
      "DECLARE n bigint; BEGIN "
      "IF TG_OP = 'INSERT' THEN SELECT count(*) INTO n FROM \"добавлены\"; "
      "ELSIF TG_OP = 'DELETE' THEN SELECT -count(*) INTO n FROM \"удалены\"; "
      "ELSE UPDATE " + kCounter + " SET \"строк\" = 0 WHERE " + kCountedRow + "; RETURN NULL; "
      "END IF; "
      "IF n <> 0 THEN UPDATE " + kCounter + " SET \"строк\" = \"строк\" + n WHERE " + kCountedRow +
          "; END IF; "
      "RETURN NULL; END $f$",
      "CREATE TRIGGER " + kPostgresCountTriggers[0] +
          " AFTER INSERT ON \"Размеры\" REFERENCING NEW TABLE AS \"добавлены\" "
          "FOR EACH STATEMENT EXECUTE FUNCTION \"Размеры_счёт\"()",
      "CREATE TRIGGER " + kPostgresCountTriggers[1] +
          " AFTER DELETE ON \"Размеры\" REFERENCING OLD TABLE AS \"удалены\" "
          "FOR EACH STATEMENT EXECUTE FUNCTION \"Размеры_счёт\"()",
      "CREATE TRIGGER " + kPostgresCountTriggers[2] +
          " AFTER TRUNCATE ON \"Размеры\" FOR EACH STATEMENT EXECUTE FUNCTION \"Размеры_счёт\"()",
      // The same for Детали, the drill list's count.
      "CREATE OR REPLACE FUNCTION \"Детали_счёт\"() RETURNS trigger LANGUAGE plpgsql AS $f$ "
      "DECLARE n bigint; BEGIN "
      "IF TG_OP = 'INSERT' THEN SELECT count(*) INTO n FROM \"добавлены\"; "
      "ELSIF TG_OP = 'DELETE' THEN SELECT -count(*) INTO n FROM \"удалены\"; "
      "ELSE UPDATE " + kCounter + " SET \"строк\" = 0 WHERE " + kCountedParts + "; RETURN NULL; "
      "END IF; "
      "IF n <> 0 THEN UPDATE " + kCounter + " SET \"строк\" = \"строк\" + n WHERE " + kCountedParts +
          "; END IF; "
      "RETURN NULL; END $f$",
      "CREATE TRIGGER " + kPostgresCountTriggers[3] +
          " AFTER INSERT ON \"Детали\" REFERENCING NEW TABLE AS \"добавлены\" "
          "FOR EACH STATEMENT EXECUTE FUNCTION \"Детали_счёт\"()",
      "CREATE TRIGGER " + kPostgresCountTriggers[4] +
          " AFTER DELETE ON \"Детали\" REFERENCING OLD TABLE AS \"удалены\" "
          "FOR EACH STATEMENT EXECUTE FUNCTION \"Детали_счёт\"()",
      "CREATE TRIGGER " + kPostgresCountTriggers[5] +
          " AFTER TRUNCATE ON \"Детали\" FOR EACH STATEMENT EXECUTE FUNCTION \"Детали_счёт\"()",
  };
}

QStringList PostgresKeepRowCount() {
  QStringList s;
  s << "CREATE TABLE IF NOT EXISTS " + kCounter +
           " (\"таблица\" varchar(50) PRIMARY KEY, \"строк\" bigint NOT NULL)";
  // Making a trigger locks Размеры against every other writer until the
  // commit, and waits for those under way: the count taken after it misses
  // no row and counts none twice.
  for (int i = 0; i < kPostgresCountTriggers.size(); ++i)
    s << "DROP TRIGGER IF EXISTS " + kPostgresCountTriggers[i] + (i < 3 ? " ON \"Размеры\"" : " ON \"Детали\"");
  s << PostgresRowCountTriggers();
  s << SetCountsFromTables("ON CONFLICT (\"таблица\") DO UPDATE SET \"строк\" = EXCLUDED.\"строк\"");
  return s;
}

QString PostgresRowCountParts() {
  QStringList names;
  for (const QString& t : kPostgresCountTriggers) names << "'" + Unquoted(t) + "'";
  return "SELECT (to_regclass('" + kCounter + "') IS NOT NULL)::int + (SELECT count(*) FROM pg_trigger "
         "WHERE tgrelid IN (to_regclass('\"Размеры\"'), to_regclass('\"Детали\"')) AND tgname IN (" +
         names.join(", ") + "))";
}

int RowCountParts(bool postgres) {
  return 1 + int((postgres ? kPostgresCountTriggers : kSqliteCountTriggers).size());
}

QString RestoreRowCount() {
  // Each count in a scalar subquery: evaluated only when its row is missing,
  // so that the usual case reads the counter rows and nothing of the tables.
  const auto missing = [](const QString& table, const QString& row) {
    return "SELECT '" + table + "' AS t, (SELECT count(*) FROM \"" + table + "\") AS n WHERE NOT EXISTS "
           "(SELECT 1 FROM " + kCounter + " WHERE " + row + ")";
  };
  return "INSERT INTO " + kCounter + " (\"таблица\", \"строк\") SELECT t, n FROM (" +
         missing("Размеры", kCountedRow) + " UNION ALL " + missing("Детали", kCountedParts) +
         ") AS missing WHERE true ON CONFLICT DO NOTHING";
}

QString SelectPartsRowCount() { return "SELECT \"строк\" FROM " + kCounter + " WHERE " + kCountedParts; }

QString CreateIndex(const char* name) {
  const QString n = QString::fromUtf8(name);
  if (n == kSizesIndex) return "CREATE INDEX IF NOT EXISTS " + Q(n) + " ON \"Размеры\" (\"р1\", \"р2\")";
  if (n == kDesignationIndex)
    return "CREATE UNIQUE INDEX IF NOT EXISTS " + Q(n) + " ON \"Детали\" (\"обозначение_детали\")";
  if (n == kDesignationLookup)
    return "CREATE INDEX IF NOT EXISTS " + Q(n) + " ON \"Детали\" (\"обозначение_детали\")";
  if (n == kDepthIndex) return "CREATE INDEX IF NOT EXISTS " + Q(n) + " ON \"Размеры\" (\"р2\")";
  if (n == kDesignationBytesIndex)
    return "CREATE INDEX IF NOT EXISTS " + Q(n) + " ON \"Детали\" (\"обозначение_детали\" COLLATE \"C\")";
  return "CREATE INDEX IF NOT EXISTS " + Q(n) + " ON \"Детали\" (\"№_чертежа\")";
}

QString SqliteIndexNames() {
  return "SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name IN ('Размеры', 'Детали')";
}

QString PostgresIndexNames() {
  return "SELECT indexname FROM pg_indexes WHERE schemaname = current_schema() AND "
         "tablename IN ('Размеры', 'Детали')";
}

namespace {

QString DuplicateDesignations(const QString& joinedIds) {
  return "SELECT \"обозначение_детали\", " + joinedIds +
         " FROM \"Детали\" WHERE \"обозначение_детали\" IS NOT NULL GROUP BY \"обозначение_детали\" "
         "HAVING count(*) > 1 ORDER BY \"обозначение_детали\" LIMIT 20";
}

}  // namespace

QString SqliteDuplicateDesignations() {
  return DuplicateDesignations("group_concat(COALESCE(CAST(id AS TEXT), '—'), ', ')");
}

QString PostgresDuplicateDesignations() {
  return DuplicateDesignations("string_agg(COALESCE(CAST(id AS varchar(20)), '—'), ', ' ORDER BY \"ключ\")");
}

QString SelectDrillWithSizes() {
  QStringList equal;
  for (const QString& n : SizeNames()) equal << "r." + Q(n) + " = CAST(? AS double precision)";
  QStringList texts;
  for (const char* c : kDrawingTextColumns) texts << "d." + Q(QString::fromUtf8(c)) + " IS NOT NULL";
  // The parts row read for a drill is the first with its id.
  return "SELECT d.id, d.\"обозначение_детали\" FROM \"Размеры\" AS r JOIN \"Детали\" AS d ON d.id = r.id "
         "WHERE " + equal.join(" AND ") +
         " AND d.\"ключ\" = (SELECT min(e.\"ключ\") FROM \"Детали\" AS e WHERE e.id = r.id) AND " +
         texts.join(" AND ") + " ORDER BY d.\"ключ\" LIMIT 1";
}

QString NumberInUse() {
  return "SELECT 1 FROM \"Детали\" WHERE \"обозначение_детали\" = CAST(? AS varchar(50)) UNION ALL "
         "SELECT 1 FROM \"Детали\" WHERE \"№_чертежа\" = CAST(? AS integer) LIMIT 1";
}

QString DesignationInUse() {
  return "SELECT 1 FROM \"Детали\" WHERE \"обозначение_детали\" = CAST(? AS varchar(50)) LIMIT 1";
}

QString DropDesignationIndex() { return "DROP INDEX IF EXISTS " + Q(QString::fromUtf8(kDesignationIndex)); }

QString SelectRowCount() { return "SELECT \"строк\" FROM " + kCounter + " WHERE " + kCountedRow; }

namespace {

// The entry text is joined by the database: one value a row to carry. An
// entry that would read as another one (a designation repeated in a
// catalogue made before designations were kept unique) carries its id; the
// index of the designation finds the others.
const QString kPlainEntry =
    "COALESCE(\"обозначение_детали\", '') || '  ' || COALESCE(\"наименование_детали\", '')";
const QString kIdText = "CAST(id AS varchar(20))";
const QString kDrillListColumns =
    "\"ключ\", " + kPlainEntry + " || "
    "CASE WHEN EXISTS (SELECT 1 FROM \"Детали\" AS o WHERE o.\"обозначение_детали\" = "
    "\"Детали\".\"обозначение_детали\" AND o.\"ключ\" <> \"Детали\".\"ключ\" AND "
    "COALESCE(o.\"наименование_детали\", '') = COALESCE(\"Детали\".\"наименование_детали\", '')) "
    "THEN ' (id ' || COALESCE(CAST(id AS varchar(20)), '—') || ')' ELSE '' END, " + kIdText;
// Where the designations are unique, no entry reads as another (an empty
// designation matches none): the list is read without looking.
const QString kUniqueListColumns = "\"ключ\", " + kPlainEntry + ", " + kIdText;
const QString kEntryText =
    "(COALESCE(\"обозначение_детали\", '') || '  ' || COALESCE(\"наименование_детали\", ''))";

QString SelectDrillListWhere(const QString& where, const QString& order) {
  return "SELECT " + kDrillListColumns + " FROM \"Детали\" WHERE " + where + " ORDER BY \"ключ\"" + order;
}

// The letters a letter of a typed prefix stands for: its cases.
QStringList Cases(QChar c) {
  QStringList cases{QString(c)};
  for (const QChar v : {c.toLower(), c.toUpper(), c.toTitleCase(), c.toCaseFolded()})
    if (!cases.contains(QString(v))) cases << QString(v);
  return cases;
}

// The prefix cut into characters (a surrogate pair is one), each with its cases.
std::vector<QStringList> PrefixCharacters(const QString& prefix) {
  std::vector<QStringList> chars;
  for (qsizetype i = 0; i < prefix.size(); ++i) {
    if (prefix[i].isHighSurrogate() && i + 1 < prefix.size() && prefix[i + 1].isLowSurrogate()) {
      chars.push_back({prefix.mid(i, 2)});
      ++i;
    } else {
      chars.push_back(Cases(prefix[i]));
    }
  }
  return chars;
}

}  // namespace

QString SelectDrillListAfter(bool uniqueDesignations) {
  return "SELECT " + (uniqueDesignations ? kUniqueListColumns : kDrillListColumns) +
         " FROM \"Детали\" WHERE \"ключ\" > CAST(? AS bigint) ORDER BY \"ключ\"";
}

QString SelectDrillListFrom() { return SelectDrillListWhere("\"ключ\" >= CAST(? AS bigint)", " LIMIT ? OFFSET ?"); }

QString SelectDrillListDownFrom() {
  return "SELECT " + kDrillListColumns +
         " FROM \"Детали\" WHERE \"ключ\" <= CAST(? AS bigint) ORDER BY \"ключ\" DESC LIMIT ? OFFSET ?";
}

QString CountDrillList() {
  return "SELECT (SELECT count(*) FROM \"Детали\"), (SELECT max(\"ключ\") FROM \"Детали\")";
}

QString LastDrillListKey() { return "SELECT max(\"ключ\") FROM \"Детали\""; }

QString DrillListEntryText() { return kEntryText; }

QString CountDrillListBetween() {
  return "SELECT count(*) FROM \"Детали\" WHERE \"ключ\" >= CAST(? AS bigint) AND \"ключ\" < CAST(? AS bigint)";
}

QString SqliteDrillListMatching() {
  return SelectDrillListWhere("\"ключ\" >= CAST(? AS bigint) AND " + kEntryText + " GLOB ?", "");
}

QString PostgresDrillListMatching() {
  return SelectDrillListWhere("\"ключ\" >= CAST(? AS bigint) AND " + kEntryText + " ~ ?", "");
}

QString SqlitePrefixPattern(const QString& prefix) {
  // GLOB: "*", "?" and "[" are written as sets of one; a set of cases holds
  // letters only.
  QString p;
  for (const QStringList& c : PrefixCharacters(prefix)) {
    if (c.size() > 1)
      p += "[" + c.join("") + "]";
    else if (c[0] == "*" || c[0] == "?" || c[0] == "[")
      p += "[" + c[0] + "]";
    else
      p += c[0];
  }
  return p + "*";
}

QString PostgresPrefixPattern(const QString& prefix) {
  // An advanced regular expression anchored at the start; a backslash makes
  // any character that is neither a letter nor a digit stand for itself.
  QString p = "^";
  for (const QStringList& c : PrefixCharacters(prefix)) {
    if (c.size() > 1)
      p += "[" + c.join("") + "]";
    else if (c[0].size() == 1 && !c[0][0].isLetterOrNumber())
      p += "\\" + c[0];
    else
      p += c[0];
  }
  return p;
}

QString SelectSizesById() {
  return "SELECT " + Joined(SizeNames(), "") + " FROM \"Размеры\" WHERE id = ?";
}

QString InsertSizes() {
  QStringList marks;
  for (int i = 0; i < 14; ++i) marks << "?";
  return "INSERT INTO \"Размеры\" (" + Joined(SizeNames(), "") + ") VALUES (" + marks.join(", ") +
         ") RETURNING id";
}

QString InsertParts() {
  return "INSERT INTO \"Детали\" (" + Joined(PartsColumns(), "") +
         ") VALUES (?, ?, ?, ?, ?, ?, ?, ?)";
}

QString CountSizes() { return "SELECT count(*) FROM \"Размеры\""; }

QString CountFirstRows() {
  return "SELECT (SELECT count(*) FROM (SELECT 1 FROM \"Размеры\" LIMIT 1) a) + "
         "(SELECT count(*) FROM (SELECT 1 FROM \"Детали\" LIMIT 1) b)";
}

QString SelectPartTextsById() {
  QStringList cols;
  for (const char* c : kDrawingTextColumns) cols << QString::fromUtf8(c);
  return "SELECT " + Joined(cols, "") + " FROM \"Детали\" WHERE id = ? ORDER BY \"ключ\" LIMIT 1";
}

QString SelectDrillTable() {
  // The statement of the drill table as the catalogue has always sent it.
  return "select * from  \"Запрос1\" order by \"ключ\";";
}

QString InsertImportedSizes(bool keepIds) {
  QStringList columns = SizeNames();
  if (keepIds) columns.prepend("id");
  return "INSERT INTO \"Размеры\" (" + Joined(columns, "") + ") VALUES (" +
         QStringList(columns.size(), "?").join(", ") + ")" + (keepIds ? "" : " RETURNING id");
}

QString InsertImportedParts(bool keepIds) {
  QStringList columns = PartsColumns();
  if (keepIds) columns.prepend("ключ");
  return "INSERT INTO \"Детали\" (" + Joined(columns, "") + ") VALUES (" +
         QStringList(columns.size(), "?").join(", ") + ")";
}

QString SelectAllSizes() {
  return "SELECT id, " + Joined(SizeNames(), "") + " FROM \"Размеры\" ORDER BY id";
}

QString SelectAllParts() {
  return "SELECT \"ключ\", " + Joined(PartsColumns(), "") + " FROM \"Детали\" ORDER BY \"ключ\"";
}

QString SelectShape(const QString& table) { return "SELECT * FROM " + Q(table) + " LIMIT 0"; }

QString BeginSnapshot(bool postgres) {
  return postgres ? "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY" : "BEGIN";
}

}  // namespace virdal::schema
