// The drill table: its read of Запрос1, and its edits and deletions, written
// through the view, whose triggers carry them to Детали and Размеры, and
// checked against those two tables, since a view's own change count says
// nothing (SQLite reports no changed rows for a view with INSTEAD OF
// triggers).

#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <optional>

#include "store/Catalogue.h"
#include "store/CatalogueSchema.h"
#include "sizing/NumberText.h"
#include "store/SqlSteps.h"

namespace virdal {

namespace {

QString Q(const QString& name) { return '"' + name + '"'; }

enum class Kind { Int, Real, Text };

struct RowColumn {
  QString name;
  Kind kind;
  bool inSizes;  // a column of Размеры (id and р1 … р14), else of Детали
};

// The view's columns but ключ, in the view's order.
const std::vector<RowColumn>& RowColumns() {
  static const std::vector<RowColumn> columns = [] {
    const auto& objects = schema::Objects();
    const auto find = [&](const QString& name) -> const schema::Object& {
      for (const schema::Object& o : objects)
        if (o.name == name) return o;
      throw std::logic_error("no catalogue object " + name.toStdString());
    };
    QStringList sizes;
    for (const schema::Column& c : find("Размеры").columns) sizes << c.name;
    std::vector<RowColumn> v;
    for (const schema::Column& c : find("Запрос1").columns) {
      if (c.name == "ключ") continue;
      const Kind k = c.type == schema::ColumnType::Double   ? Kind::Real
                     : c.type == schema::ColumnType::Text50 ? Kind::Text
                                                            : Kind::Int;
      v.push_back({c.name, k, sizes.contains(c.name)});
    }
    return v;
  }();
  return columns;
}

const RowColumn* ColumnNamed(const QString& name) {
  for (const RowColumn& c : RowColumns())
    if (c.name == name) return &c;
  return nullptr;
}

// The drill's row as Детали and Размеры hold it now; nothing when its parts
// row is gone.
std::optional<DrillTableRow> CurrentRow(QSqlDatabase& db, qlonglong key) {
  QStringList select;
  for (const RowColumn& c : RowColumns()) select << (c.inSizes ? "r." : "d.") + Q(c.name);
  QSqlQuery q = Run(db,
                    "SELECT " + select.join(", ") +
                        " FROM \"Детали\" AS d LEFT JOIN \"Размеры\" AS r ON r.id = d.id "
                        "WHERE d.\"ключ\" = ?",
                    {key});
  if (!Next(q)) return std::nullopt;
  DrillTableRow row;
  row.key = key;
  int i = 0;
  for (const RowColumn& c : RowColumns()) row.values.insert(c.name, q.value(i++));
  return row;
}

bool Same(Kind kind, const QVariant& a, const QVariant& b) {
  if (a.isNull() || b.isNull()) return a.isNull() && b.isNull();
  bool okA = false, okB = false;
  switch (kind) {
    case Kind::Int: {
      const qlonglong x = a.toLongLong(&okA), y = b.toLongLong(&okB);
      if (okA && okB) return x == y;
      break;
    }
    case Kind::Real: {
      const double x = a.toDouble(&okA), y = b.toDouble(&okB);
      if (okA && okB) return x == y;
      break;
    }
    case Kind::Text:
      break;
  }
  return a.toString() == b.toString();
}

// The value to write into a column of `kind`: NULL, or the column's type.
QVariant Written(const RowColumn& c, const QVariant& v) {
  if (v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isNull())) return {};
  bool ok = true;
  QVariant out;
  switch (c.kind) {
    case Kind::Int:
      out = v.toLongLong(&ok);
      break;
    case Kind::Real:
      out = v.toDouble(&ok);
      break;
    case Kind::Text:
      out = v.toString();
      break;
  }
  if (!ok)
    throw CatalogueError(
        ("«" + v.toString() + "» — не значение столбца «" + c.name + "»").toStdString());
  return out;
}

QString ValueText(Kind kind, const QVariant& v) {
  if (v.isNull()) return "пусто";
  bool ok = false;
  if (kind == Kind::Real) {
    const double d = v.toDouble(&ok);
    if (ok) {
      try {
        return QString::fromStdString(PlainNumberText(d));
      } catch (const std::exception&) {
      }
    }
  }
  if (kind == Kind::Text) return "«" + v.toString() + "»";
  return v.toString();
}

// The drill as the user knows it: its designation as read and its id.
QString DrillName(const DrillTableRow& r) {
  const QString designation = r.values.value("обозначение_детали").toString();
  const QVariant id = r.values.value("id");
  const QString number = id.isNull() ? "ключ=" + QString::number(r.key) : "id=" + id.toString();
  return designation.isEmpty() ? number : "«" + designation + "» (" + number + ")";
}

// The columns whose value in `now` is neither the one read nor, for a column
// being written, the value it is to get.
QStringList ChangedColumns(const DrillTableRow& asRead, const DrillTableRow& now,
                           const QVariantMap& written) {
  QStringList changed;
  for (const RowColumn& c : RowColumns()) {
    if (!asRead.values.contains(c.name))
      throw CatalogueError(("Строка таблицы сверл прочитана без столбца «" + c.name +
                            "»: её нельзя сверить с каталогом.")
                               .toStdString());
    const QVariant current = now.values.value(c.name);
    if (Same(c.kind, asRead.values.value(c.name), current)) continue;
    if (written.contains(c.name) && Same(c.kind, written.value(c.name), current)) continue;
    changed << c.name;
  }
  return changed;
}

// A number so that two different ones never read alike.
QString PreciseText(const QVariant& v) {
  return QString::number(v.toDouble(), 'g', 17).replace('.', ',');
}

[[noreturn]] void Changed(const DrillTableRow& asRead, const DrillTableRow& now,
                          const QStringList& columns, const QString& outcome) {
  QStringList what;
  const bool sizesGone = columns.contains("id") && now.values.value("id").isNull();
  if (sizesGone) what << "строка его размеров удалена";
  for (const QString& name : columns) {
    const RowColumn* c = ColumnNamed(name);
    if (sizesGone && c->inSizes) continue;
    const QVariant was = asRead.values.value(name), is = now.values.value(name);
    QString wasText = ValueText(c->kind, was), isText = ValueText(c->kind, is);
    if (wasText == isText && c->kind == Kind::Real)
      wasText = PreciseText(was), isText = PreciseText(is);
    what << "«" + name + "» — было " + wasText + ", теперь " + isText;
  }
  throw DrillChangedError(("Сверло " + DrillName(asRead) +
                           " изменено другим пользователем, пока строка была открыта: " + outcome +
                           ". Изменено: " + what.join("; ") + ".")
                              .toStdString(),
                          now);
}

// The drill's row as the tables hold it now (its rows held by the caller),
// as long as it is still as it was read but for the cells that already hold
// what is `written`; a row changed meanwhile is a DrillChangedError with
// `outcome`. Nothing when the drill was deleted.
std::optional<DrillTableRow> RowAsRead(QSqlDatabase& db, const DrillTableRow& asRead,
                                       const QVariantMap& written, const QString& outcome) {
  const std::optional<DrillTableRow> now = CurrentRow(db, asRead.key);
  if (!now) return now;
  const QStringList changed = ChangedColumns(asRead, *now, written);
  if (!changed.isEmpty()) Changed(asRead, *now, changed, outcome);
  return now;
}

}  // namespace

void Catalogue::readDrillTable(const std::function<void(const DrillTableRow& row)>& row) {
  read("открыть таблицу сверл", [&](QSqlDatabase& db) {
    QSqlQuery q = Exec(db, schema::SelectDrillTable());
    const QSqlRecord shape = q.record();
    // The view must have every column the table shows and compares.
    const auto column = [&](const QString& name) {
      const int at = shape.indexOf(name);
      if (at < 0)
        throw CatalogueError(("В запросе «Запрос1» нет столбца «" + name +
                              "»: таблица сверл не может быть показана. Проверьте каталог.")
                                 .toStdString());
      return at;
    };
    const int keyAt = column("ключ");
    std::vector<int> at;
    for (const RowColumn& c : RowColumns()) at.push_back(column(c.name));
    DrillTableRow r;
    for (;;) {
      try {
        if (!Next(q)) break;
      } catch (const SqlFailure& f) {
        fail(f.error, "прочитать таблицу сверл");
      }
      r.key = q.value(keyAt).toLongLong();
      r.values.clear();
      int i = 0;
      for (const RowColumn& c : RowColumns()) r.values.insert(c.name, q.value(at[i++]));
      row(r);
    }
  });
}

std::optional<DrillTableRow> Catalogue::readDrillRow(int id) {
  std::optional<DrillTableRow> row;
  read("прочитать строку сверла", [&](QSqlDatabase& db) {
    row.reset();
    QSqlQuery q = Run(db, "SELECT \"ключ\" FROM \"Детали\" WHERE id = ? ORDER BY \"ключ\" LIMIT 1", {id});
    if (Next(q)) row = CurrentRow(db, q.value(0).toLongLong());
  });
  return row;
}

DrillTableRow Catalogue::updateDrill(const DrillTableRow& asRead, const QVariantMap& changes) {
  QVariantMap written;
  QStringList assignments;
  QVariantList binds;
  for (auto it = changes.begin(); it != changes.end(); ++it) {
    const RowColumn* c = ColumnNamed(it.key());
    if (!c || c->name == "id")
      throw CatalogueError(("Столбец «" + it.key() + "» таблицы сверл не изменить").toStdString());
    written.insert(c->name, Written(*c, it.value()));
    // The name is one of the view's own columns, never the caller's text.
    assignments << Q(c->name) + " = ?";
    binds << written[c->name];
  }
  binds << asRead.key;
  DrillTableRow stored;
  WriteJob job;
  job.doing = "сохранить изменение строки";
  job.drillRows = true;
  job.op = [&](QSqlDatabase& db) {
    holdDrillRows(db, asRead.key);
    const std::optional<DrillTableRow> now = RowAsRead(db, asRead, written, "изменение не сохранено");
    if (!now)
      throw DrillDeletedError(("Сверло удалено другим пользователем: изменение сверла " +
                               DrillName(asRead) + " не сохранено.")
                                  .toStdString());
    if (written.isEmpty()) {
      stored = *now;
      return;
    }
    Run(db, "UPDATE \"Запрос1\" SET " + assignments.join(", ") + " WHERE \"ключ\" = ?", binds);
    const std::optional<DrillTableRow> after = CurrentRow(db, asRead.key);
    bool carried = after.has_value();
    for (auto it = written.begin(); carried && it != written.end(); ++it)
      carried = Same(ColumnNamed(it.key())->kind, it.value(), after->values[it.key()]);
    if (!carried)
      throw CatalogueError(("Изменение сверла " + DrillName(asRead) +
                            " не записано: представление «Запрос1» каталога «" + displayName() +
                            "» не передало его в таблицы «Детали» и «Размеры». Проверьте каталог.")
                               .toStdString());
    stored = *after;
  };
  write(job);
  return stored;
}

void Catalogue::deleteDrill(const DrillTableRow& asRead) {
  WriteJob job;
  job.doing = "удалить сверло";
  job.drillRows = true;
  job.op = [&](QSqlDatabase& db) {
    holdDrillRows(db, asRead.key);
    if (!RowAsRead(db, asRead, {}, "сверло не удалено")) return;
    Run(db, "DELETE FROM \"Запрос1\" WHERE \"ключ\" = ?", {asRead.key});
    if (CurrentRow(db, asRead.key))
      throw CatalogueError(("Сверло " + DrillName(asRead) +
                            " не удалено: представление «Запрос1» каталога «" + displayName() +
                            "» не удалило его строку из таблицы «Детали». Проверьте каталог.")
                               .toStdString());
  };
  write(job);
}

}  // namespace virdal
