// The catalogue's jobs, the same for every kind of catalogue: they hold a
// session, run their statements through read() or write() and leave the
// rest (connection, retries, the words of a failure) to the kind at hand.

#include "Catalogue.h"

#include <QSqlQuery>
#include <QVariant>
#include <atomic>
#include <limits>

#include "CatalogueSchema.h"
#include "NumberText.h"
#include "PostgresCatalogue.h"
#include "SizeCalculation.h"
#include "SqlSteps.h"
#include "SqliteCatalogue.h"

namespace virdal {

namespace {

std::atomic<int> connectionCounter{0};

QString SizeText(const QVariant& v) {
  if (v.isNull()) return {};
  bool ok = false;
  const double d = v.toDouble(&ok);
  if (!ok) return {};
  try {
    return QString::fromStdString(PlainNumberText(d));
  } catch (const std::exception&) {
    return {};
  }
}

// RowCount: the rows of Размеры with the new one. Read from the catalogue's
// count, which is the same number as counting them without the cost of a
// count that grows with the catalogue; counted where the catalogue keeps no
// count (`counted` false).
long long RowCount(QSqlDatabase& db, bool counted) {
  if (!counted) return Single(db, schema::CountSizes()).toLongLong();
  QSqlQuery q = Exec(db, schema::SelectRowCount());
  if (Next(q)) return q.value(0).toLongLong();
  q.finish();
  // The counter row was removed by hand: counted again from the table.
  Exec(db, schema::RestoreRowCount());
  return Single(db, schema::SelectRowCount()).toLongLong();
}

}  // namespace

bool IsPostgresAddress(const QString& where) {
  return where.startsWith("postgresql://") || where.startsWith("postgres://");
}

std::unique_ptr<Catalogue> OpenCatalogue(const QString& where, const CatalogueOptions& options) {
  std::unique_ptr<Catalogue> catalogue;
  if (IsPostgresAddress(where))
    catalogue = std::make_unique<PostgresCatalogue>(where, options);
  else
    catalogue = std::make_unique<SqliteCatalogue>(where, options);
  catalogue->start();
  return catalogue;
}

Catalogue::Catalogue(const QString& where, const CatalogueOptions& options, const QString& driver)
    : where_(where),
      options_(options),
      connectionName_(QStringLiteral("virdal-catalogue-%1").arg(connectionCounter++)),
      driver_(driver) {}

Catalogue::~Catalogue() {
  close();
  QSqlDatabase::removeDatabase(connectionName_);
}

void Catalogue::start() { const Session check(*this); }

Catalogue::Session::Session(Catalogue& catalogue) : catalogue_(catalogue) { catalogue_.acquire(); }

Catalogue::Session::~Session() { catalogue_.release(); }

QSqlDatabase Catalogue::connection() const {
  return QSqlDatabase::database(connectionName_, false);
}

QSqlDatabase Catalogue::database() {
  pinned_ = true;
  const Session session(*this);
  return connection();
}

void Catalogue::acquire() {
  if (broken_) {
    // A lost connection: the next job opens a new one and checks again.
    close();
    broken_ = false;
    checked_ = false;
  }
  if (!connection().isOpen()) {
    try {
      if (!QSqlDatabase::isDriverAvailable(driver_))
#ifdef _WIN32
        // The Windows build ships Qt's SQLite driver only.
        throw CatalogueError(isPostgres() ? "Эта сборка для Windows работает только с каталогами в файлах "
                                            "SQLite (.db): драйвера PostgreSQL в ней нет"
                                          : "Нет драйвера SQLite для Qt (sqldrivers\\qsqlite.dll рядом с программой)");
#else
        throw CatalogueError(isPostgres() ? "Нет драйвера PostgreSQL для Qt (пакет libqt6sql6-psql)"
                                          : "Нет драйвера SQLite для Qt (пакет libqt6sql6-sqlite)");
#endif
      QSqlDatabase db = QSqlDatabase::contains(connectionName_)
                            ? connection()
                            : QSqlDatabase::addDatabase(driver_, connectionName_);
      const bool check = !checked_;
      checked_ = false;
      open(db, check);
      checked_ = true;
    } catch (...) {
      if (sessions_ == 0) close();
      throw;
    }
  }
  ++sessions_;
}

void Catalogue::release() {
  if (--sessions_ == 0 && !pinned_ && !keepsConnection()) close();
}

void Catalogue::close() {
  QSqlDatabase db = connection();
  if (db.isValid()) db.close();
}

void Catalogue::reconnect() {
  close();
  broken_ = false;
  checked_ = false;
  if (keepsConnection() || sessions_ > 0 || pinned_) {
    const Session again(*this);
  }
}

CatalogueOptions::SqliteLocking ParseSqliteLocking(const QString& value) {
  const QString v = value.trimmed().toLower();
  if (v == "exclusive") return CatalogueOptions::SqliteLocking::Exclusive;
  if (v == "normal") return CatalogueOptions::SqliteLocking::Normal;
  return CatalogueOptions::SqliteLocking::Auto;
}

void Catalogue::fail(const QSqlError& error, const QString& doing) {
  throw CatalogueError(describe(error, doing).toStdString());
}

void Catalogue::tell(CatalogueNotice::Kind kind, const QString& text) {
  // Told once: a job after a lost connection checks the catalogue again, and
  // it is no newer then.
  for (const CatalogueNotice::Kind k : told_)
    if (k == kind) return;
  told_.push_back(kind);
  if (options_.notify) options_.notify(CatalogueNotice{kind, text});
}

void Catalogue::tellViewRepaired() {
  tell(CatalogueNotice::Kind::ViewRepaired,
       "Представлению «Запрос1» каталога " + Quote(displayName()) +
           " добавлены недостающие триггеры: правки и удаления в таблице сверл снова доходят до "
           "таблиц «Детали» и «Размеры».");
}

std::vector<DrillListEntry> Catalogue::drillList() {
  std::vector<DrillListEntry> list;
  readDrillList([&](const DrillListText& e) {
    list.push_back({QString::fromUtf8(e.idText.data(), qsizetype(e.idText.size())),
                    QString::fromUtf8(e.text.data(), qsizetype(e.text.size()))});
  });
  return list;
}

void Catalogue::readDrillList(const std::function<void(const DrillListText&)>& entry) {
  qlonglong last = std::numeric_limits<qlonglong>::min();
  read("прочитать список сверл", [&](QSqlDatabase& db) { streamDrillList(db, last, entry); });
}

void Catalogue::streamDrillList(QSqlDatabase& db, qlonglong& last,
                                const std::function<void(const DrillListText&)>& entry) {
  QSqlQuery q = Run(db, schema::SelectDrillListAfter(), {last});
  while (Next(q)) {
    last = q.value(0).toLongLong();
    const QByteArray text = q.value(1).toString().toUtf8(), id = q.value(2).toString().toUtf8();
    entry({std::string_view(id.constData(), std::size_t(id.size())),
           std::string_view(text.constData(), std::size_t(text.size()))});
  }
}

std::array<QString, 14> Catalogue::sizeTexts(int id) {
  std::array<QString, 14> texts;
  read("прочитать размеры сверла", [&](QSqlDatabase& db) {
    texts = {};
    QSqlQuery q = Run(db, schema::SelectSizesById(), {id});
    if (Next(q))
      for (int i = 0; i < 14; ++i) texts[i] = SizeText(q.value(i));
  });
  return texts;
}

DesignedDrill Catalogue::appendDrill(const Sizes& sizes) {
  const Session session(*this);
  DesignedDrill drill;
  WriteJob job;
  job.doing = "сохранить новое сверло";
  job.notDone = "новое сверло не сохранено";
  job.unknownOutcome =
      "сохранено ли новое сверло, неизвестно — проверьте список сверл (сверло либо сохранено "
      "целиком, либо не сохранено)";
  bool counted = false;
  bool countLost = false;  // the count this object found is gone
  job.op = [&](QSqlDatabase& db) {
    counted = rowCountKept_ || keepRowCount(db);
    QVariantList values;
    for (int n = 1; n <= 14; ++n) values << sizes.at(n);
    QSqlQuery ins = Run(db, schema::InsertSizes(), values);
    if (!Next(ins)) throw SqlFailure{ins.lastError()};
    const int id = ins.value(0).toInt();
    ins.finish();
    long long rowCount = 0;
    try {
      rowCount = RowCount(db, counted);
    } catch (const SqlFailure&) {
      countLost = rowCountKept_;
      throw;
    }
    const NewPartsRow row = MakeNewPartsRow(rowCount, id);
    Run(db, schema::InsertParts(),
        {row.код_детали, QString::fromStdString(row.наименование_детали),
         QString::fromStdString(row.обозначение_детали), QString::fromStdString(row.масса_детали),
         QString::fromStdString(row.код_материала),
         QString::fromStdString(row.наименование_и_марка_материала), row.№_чертежа, row.id});
    drill = DesignedDrill{id, rowCount, QString::fromStdString(row.обозначение_детали)};
  };
  try {
    write(job);
  } catch (const CatalogueError&) {
    rowCountKept_ = false;
    // The count was removed since this object last wrote (by hand: the
    // program never removes it): the design is made again, adding it back.
    if (!countLost) throw;
    write(job);
  }
  rowCountKept_ = counted;
  return drill;
}

namespace {

// Reads drill `id` through the prepared statements of its sizes row and its
// parts row; a missing row or an empty value is a CatalogueError naming it.
DrillForDrawing ReadDrillForDrawing(QSqlQuery& q, QSqlQuery& p, int id) {
  const QString drill = "Сверло id=" + QString::number(id) + ": ";
  DrillForDrawing d;
  q.bindValue(0, id);
  Run(q);
  if (!Next(q))
    throw CatalogueError((drill + "нет его строки в таблице «Размеры»").toStdString());
  for (int n = 1; n <= 14; ++n) {
    const QVariant v = q.value(n - 1);
    const QString name = QString::fromUtf8(kSizeNames[n - 1]);
    if (v.isNull())
      throw CatalogueError(
          (drill + "в таблице «Размеры» не задан размер " + Quote(name)).toStdString());
    bool ok = false;
    d.sizes.at(n) = v.toDouble(&ok);
    if (!ok)
      throw CatalogueError(
          (drill + "размер " + Quote(name) + " в таблице «Размеры» — не число").toStdString());
  }
  q.finish();
  p.bindValue(0, id);
  Run(p);
  if (!Next(p))
    throw CatalogueError((drill + "нет его строки в таблице «Детали»").toStdString());
  std::string* fields[5] = {&d.texts.обозначение_детали, &d.texts.наименование_детали,
                            &d.texts.наименование_и_марка_материала, &d.texts.код_материала,
                            &d.texts.масса_детали};
  for (int i = 0; i < 5; ++i) {
    const QVariant v = p.value(i);
    if (v.isNull())
      throw CatalogueError(
          (drill + "в таблице «Детали» не задано поле " + Quote(QString::fromUtf8(schema::kDrawingTextColumns[i])))
              .toStdString());
    *fields[i] = v.toString().toStdString();
  }
  p.finish();
  return d;
}

}  // namespace

DrillForDrawing Catalogue::loadDrillForDrawing(int id) {
  DrillForDrawing d;
  read("прочитать сверло", [&](QSqlDatabase& db) {
    QSqlQuery q = Prepare(db, schema::SelectSizesById());
    QSqlQuery p = Prepare(db, schema::SelectPartTextsById());
    d = ReadDrillForDrawing(q, p, id);
  });
  return d;
}

std::vector<DrillRead> Catalogue::loadDrillsForDrawing(const std::vector<int>& ids) {
  std::vector<DrillRead> drills;
  drills.reserve(ids.size());
  read("прочитать сверла", [&](QSqlDatabase& db) {
    // The statements are prepared once for all the drills; a read repeated
    // after a busy file or a lost connection goes on where it stopped.
    QSqlQuery q = Prepare(db, schema::SelectSizesById());
    QSqlQuery p = Prepare(db, schema::SelectPartTextsById());
    while (drills.size() < ids.size()) {
      DrillRead r;
      try {
        r.drill = ReadDrillForDrawing(q, p, ids[drills.size()]);
      } catch (const CatalogueError& e) {
        q.finish();
        p.finish();
        r.error = e.what();
      }
      drills.push_back(std::move(r));
    }
  });
  return drills;
}

bool Catalogue::isEmpty() {
  bool empty = true;
  read("прочитать каталог",
       [&](QSqlDatabase& db) { empty = Single(db, schema::CountFirstRows()).toInt() == 0; });
  return empty;
}

void Catalogue::syncIdentities() {
  const Session session(*this);
  QSqlDatabase db = connection();
  try {
    setNextIds(db, 0);
  } catch (const SqlFailure& f) {
    fail(f.error, "обновить счётчики каталога");
  }
}

}  // namespace virdal
