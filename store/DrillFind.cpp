#include "store/DrillFind.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "sizing/RoundDecimals.h"
#include "store/Catalogue.h"
#include "store/CatalogueSchema.h"
#include "store/SqlSteps.h"

namespace virdal {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

std::optional<double> Number(QString text) {
  text = text.trimmed();
  text.replace(QLatin1Char(','), QLatin1Char('.'));
  if (text.isEmpty()) return std::nullopt;
  bool ok = false;
  const double v = text.toDouble(&ok);
  if (!ok || !std::isfinite(v) || v < 0) return std::nullopt;
  return v;
}

// One size condition: a value, a comparison or a range.
std::optional<SizeBounds> Condition(const QString& text, bool dashRange) {
  static const QRegularExpression compared(
      QStringLiteral("^\\s*(>=|<=|≥|≤|>|<)\\s*([0-9.,]+)\\s*$"));
  static const QRegularExpression range(
      QStringLiteral("^\\s*([0-9.,]+)\\s*(\\.\\.|…|–|—|\\s-\\s|-)\\s*([0-9.,]+)\\s*$"));
  if (const auto m = compared.match(text); m.hasMatch()) {
    const auto v = Number(m.captured(2));
    if (!v) return std::nullopt;
    const QString op = m.captured(1);
    if (op == ">") return SizeBounds{*v, kInf, false, true};
    if (op == ">=" || op == "≥") return SizeBounds{*v, kInf, true, true};
    if (op == "<") return SizeBounds{-kInf, *v, true, false};
    return SizeBounds{-kInf, *v, true, true};
  }
  if (const auto m = range.match(text); m.hasMatch()) {
    if (m.captured(2) == "-" && !dashRange) return std::nullopt;
    const auto a = Number(m.captured(1)), b = Number(m.captured(3));
    if (!a || !b) return std::nullopt;
    return SizeBounds{std::min(*a, *b), std::max(*a, *b)};
  }
  if (const auto v = Number(text)) return SizeBounds{*v, *v, true, true, true};
  return std::nullopt;
}

bool DesignationCharacters(const QString& text) {
  static const QRegularExpression designation(QStringLiteral("^[0-9.\\-]+$"));
  return designation.match(text).hasMatch();
}

}  // namespace

DrillFindTerms ParseDrillFind(const QString& typed) {
  DrillFindTerms terms;
  const QString text = typed.trimmed();
  if (text.isEmpty()) return terms;
  const bool designation = DesignationCharacters(text);
  if (designation) terms.designationPrefix = text;
  // The diameter and the depth, split at the first "×" (or a Latin or
  // Cyrillic x, or "*").
  static const QRegularExpression by(QStringLiteral("[×xXхХ*]"));
  const qsizetype at = text.indexOf(by);
  const QString first = at < 0 ? text : text.left(at);
  const QString second = at < 0 ? QString() : text.mid(at + 1);
  if (at >= 0 && second.contains(by)) {
    terms.word = text;
    return terms;
  }
  // In a designation's characters a hyphen belongs to the designation.
  const bool dashRange = !designation;
  std::optional<SizeBounds> diameter, depth;
  bool sizes = true;
  if (!first.trimmed().isEmpty()) sizes = bool(diameter = Condition(first, dashRange));
  if (sizes && at >= 0 && !second.trimmed().isEmpty()) sizes = bool(depth = Condition(second, dashRange));
  if (sizes && (diameter || depth)) {
    terms.diameter = diameter;
    terms.depth = depth;
  } else if (!designation) {
    terms.word = text;
  }
  return terms;
}

QString PrefixRangeEnd(const QString& prefix) {
  QString end = prefix;
  if (!end.isEmpty()) end[end.size() - 1] = QChar(end[end.size() - 1].unicode() + 1);
  return end;
}

namespace {

QString Q(const QString& name) { return '"' + name + '"'; }

// The columns the table may be ordered by, and how each sorts.
enum class Sort { Number, Text, MassText };

std::optional<Sort> SortOf(const QString& column) {
  for (const schema::Object& o : schema::Objects()) {
    if (o.name != "Запрос1") continue;
    for (const schema::Column& c : o.columns)
      if (c.name == column) {
        if (c.name == "масса_детали") return Sort::MassText;
        return c.type == schema::ColumnType::Text50 ? Sort::Text : Sort::Number;
      }
  }
  return std::nullopt;
}

// ORDER BY of the keys' statement. Empty cells last (both databases alike),
// equal values by ключ; descending reverses all of it.
QString OrderBy(const DrillOrder& order, bool postgres) {
  const auto sort = SortOf(order.column);
  if (!sort && order.column != "ключ")
    throw CatalogueError(("Нет столбца «" + order.column + "» в таблице сверл").toStdString());
  const QString dir = order.descending ? " DESC" : "";
  if (order.column == "ключ") return "\"ключ\"" + dir;
  const QString c = Q(order.column);
  QStringList terms;
  terms << "(" + c + " IS NULL)" + dir;
  if (*sort == Sort::MassText) {
    // The number the text writes ("0,120"), then the text.
    const QString number =
        postgres ? "CASE WHEN " + c + " ~ '^\\s*[0-9]+([.,][0-9]*)?\\s*$' THEN CAST(replace(" + c +
                       ", ',', '.') AS double precision) END"
                 : "CAST(replace(" + c + ", ',', '.') AS REAL)";
    terms << "(" + number + ")" + dir;
  }
  terms << c + dir << "\"ключ\"" + dir;
  return terms.join(", ");
}

// The bounds of a size column as SQL conditions with their values. A value
// typed alone is compared within a few units of the last bit of the value a
// design stores for it.
void Bounds(const QString& column, const SizeBounds& b, double scale, QStringList& where,
            QVariantList& binds) {
  double low = b.low * scale, high = b.high * scale;
  if (b.exact) {
    // The depth a design stores is р2 = 2 × depth rounded to 2 decimals.
    if (scale != 1) low = high = RoundDecimals(2, low);
    const double slack = std::max(std::abs(low) * 1e-12, 1e-12);
    low -= slack;
    high += slack;
  }
  if (std::isfinite(low)) {
    where << column + (b.lowIncluded ? " >= " : " > ") + "CAST(? AS double precision)";
    binds << low;
  }
  if (std::isfinite(high)) {
    where << column + (b.highIncluded ? " <= " : " < ") + "CAST(? AS double precision)";
    binds << high;
  }
  if (!std::isfinite(low) && !std::isfinite(high)) where << column + " IS NOT NULL";
}

// A pattern for a word anywhere in a text, letter case ignored: the prefix
// patterns of the drill list with the start left open.
QString WordPattern(const QString& word, bool postgres) {
  if (postgres) return schema::PostgresPrefixPattern(word).mid(1);
  return "*" + schema::SqlitePrefixPattern(word);
}

// WHERE of the statements over Запрос1: the keys of the drills found, each
// arm through its index on the tables; a word in every row.
QString FindWhere(const DrillFindTerms& terms, bool postgres, QVariantList& binds) {
  if (terms.all()) return "true";
  if (!terms.word.isEmpty()) {
    const QString match = postgres ? " ~ ?" : " GLOB ?";
    QStringList any;
    for (const char* c : {"наименование_детали", "наименование_и_марка_материала", "обозначение_детали"}) {
      any << Q(QString::fromUtf8(c)) + match;
      binds << WordPattern(terms.word, postgres);
    }
    return "(" + any.join(" OR ") + ")";
  }
  QStringList arms;
  if (!terms.designationPrefix.isEmpty()) {
    const QString c = postgres ? "\"обозначение_детали\" COLLATE \"C\"" : "\"обозначение_детали\"";
    arms << "SELECT \"ключ\" FROM \"Детали\" WHERE " + c + " >= CAST(? AS varchar(50)) AND " + c +
                " < CAST(? AS varchar(50))";
    binds << terms.designationPrefix << PrefixRangeEnd(terms.designationPrefix);
  }
  if (terms.sizes()) {
    QStringList where;
    if (terms.diameter) Bounds("s.\"р1\"", *terms.diameter, 1, where, binds);
    if (terms.depth) Bounds("s.\"р2\"", *terms.depth, 2, where, binds);
    arms << "SELECT e.\"ключ\" FROM \"Размеры\" AS s JOIN \"Детали\" AS e ON e.id = s.id WHERE " +
                where.join(" AND ");
  }
  return "\"ключ\" IN (" + arms.join(" UNION ALL ") + ")";
}

// The drill table's columns as Запрос1 gives them: the table reads the
// view, whatever its definition, and needs every one of them.
struct Shape {
  int key = -1;
  std::vector<std::pair<QString, int>> columns;
};

Shape ShapeOf(const QSqlRecord& record) {
  const auto column = [&](const QString& name) {
    const int at = record.indexOf(name);
    if (at < 0)
      throw CatalogueError(("В запросе «Запрос1» нет столбца «" + name +
                            "»: таблица сверл не может быть показана. Проверьте каталог.")
                               .toStdString());
    return at;
  };
  Shape shape;
  shape.key = column("ключ");
  for (const schema::Object& o : schema::Objects()) {
    if (o.name != "Запрос1") continue;
    for (const schema::Column& c : o.columns)
      if (c.name != "ключ") shape.columns.emplace_back(c.name, column(c.name));
  }
  return shape;
}

DrillTableRow ReadRow(const QSqlQuery& q, const Shape& shape) {
  DrillTableRow row;
  row.key = q.value(shape.key).toLongLong();
  for (const auto& [name, at] : shape.columns) row.values.insert(name, q.value(at));
  return row;
}

}  // namespace

qint64 PartsRowCount(QSqlDatabase& db, bool postgres) {
  const QString parts = postgres ? schema::PostgresRowCountParts() : schema::SqliteRowCountParts();
  if (Single(db, parts).toInt() == schema::RowCountParts(postgres)) {
    QSqlQuery q = Exec(db, schema::SelectPartsRowCount());
    if (Next(q)) return q.value(0).toLongLong();
  }
  return Single(db, "SELECT count(*) FROM \"Детали\"").toLongLong();
}

DrillTableFind::DrillTableFind(Catalogue& catalogue) : catalogue_(catalogue) {}

qint64 DrillTableFind::run(const DrillFindTerms& terms, const DrillOrder& order) {
  const bool pg = catalogue_.isPostgres();
  const QString orderBy = OrderBy(order, pg);
  keyed_ = !terms.all() || order.column != "ключ";
  descending_ = order.descending;
  keys_.clear();
  size_ = 0;
  catalogue_.read("открыть таблицу сверл", [&](QSqlDatabase& db) {
    keys_.clear();
    {
      QSqlQuery shape = Exec(db, "SELECT * FROM \"Запрос1\" WHERE false");
      ShapeOf(shape.record());
    }
    if (!keyed_) {
      size_ = PartsRowCount(db, pg);
      return;
    }
    QVariantList binds;
    const QString where = FindWhere(terms, pg, binds);
    QSqlQuery q = Run(db, "SELECT \"ключ\" FROM \"Запрос1\" WHERE " + where + " ORDER BY " + orderBy, binds);
    while (Next(q)) keys_.push_back(q.value(0).toLongLong());
    size_ = qint64(keys_.size());
  });
  return size_;
}

std::vector<DrillTableRow> DrillTableFind::rows(qint64 first, int count) {
  std::vector<DrillTableRow> out;
  if (first < 0 || first >= size_ || count <= 0) return out;
  count = int(std::min<qint64>(count, size_ - first));
  catalogue_.read("прочитать таблицу сверл", [&](QSqlDatabase& db) {
    out.clear();
    if (!keyed_) {
      // The row at the position, found on the table's own key, then the page from it.
      const QString dir = descending_ ? " DESC" : "";
      const QString cmp = descending_ ? " <= " : " >= ";
      QSqlQuery q = Run(db,
                        "SELECT * FROM \"Запрос1\" WHERE \"ключ\"" + cmp +
                            "(SELECT \"ключ\" FROM \"Детали\" ORDER BY \"ключ\"" + dir +
                            " LIMIT 1 OFFSET ?) ORDER BY \"ключ\"" + dir + " LIMIT ?",
                        {first, count});
      const Shape shape = ShapeOf(q.record());
      while (Next(q)) out.push_back(ReadRow(q, shape));
      return;
    }
    QStringList marks;
    QVariantList binds;
    for (qint64 i = first; i < first + count; ++i) {
      marks << "CAST(? AS bigint)";
      binds << keys_[std::size_t(i)];
    }
    QSqlQuery q = Run(db, "SELECT * FROM \"Запрос1\" WHERE \"ключ\" IN (" + marks.join(", ") + ")", binds);
    const Shape shape = ShapeOf(q.record());
    std::map<qlonglong, DrillTableRow> byKey;
    while (Next(q)) {
      DrillTableRow r = ReadRow(q, shape);
      byKey.emplace(r.key, std::move(r));
    }
    // In the order found; a row deleted meanwhile is left out.
    for (qint64 i = first; i < first + count; ++i) {
      const auto it = byKey.find(keys_[std::size_t(i)]);
      if (it != byKey.end()) out.push_back(std::move(it->second));
    }
  });
  return out;
}

void DrillTableFind::removed(qint64 position) {
  if (position < 0 || position >= size_) return;
  if (keyed_) keys_.erase(keys_.begin() + position);
  --size_;
}

}  // namespace virdal
