// The catalogue's jobs, the same for every kind of catalogue: they hold a
// session, run their statements through read() or write() and leave the
// rest (connection, retries, the words of a failure) to the kind at hand.

#include "store/Catalogue.h"

#include <QSqlQuery>
#include <QVariant>
#include <QSet>
#include <atomic>
#include <limits>

#include "store/CatalogueSchema.h"
#include "sizing/NumberText.h"
#include "store/PostgresCatalogue.h"
#include "sizing/SizeCalculation.h"
#include "store/SqlSteps.h"
#include "store/SqliteCatalogue.h"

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

// SQLSTATE / SQLite result codes of a failed index.
bool UniqueViolation(bool postgres, const QSqlError& e) {
  return postgres ? e.nativeErrorCode() == "23505" : (e.nativeErrorCode().toInt() & 0xff) == 19;
}
bool InsufficientPrivilege(bool postgres, const QSqlError& e) {
  return postgres && e.nativeErrorCode() == "42501";
}

}  // namespace

long long FreeNumber(QSqlDatabase& db, long long from, const QSet<QString>& alsoTexts,
                     const QSet<long long>& alsoNumbers) {
  QSqlQuery q = Prepare(db, schema::NumberInUse());
  for (long long n = std::max(from, 1LL);; ++n) {
    const QString text = QString::fromStdString(DesignationFor(n));
    if (alsoTexts.contains(text) || alsoNumbers.contains(n)) continue;
    q.bindValue(0, text);
    q.bindValue(1, n);
    Run(q);
    const bool used = Next(q);
    q.finish();
    if (!used) return n;
  }
}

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
        // The Windows program's drivers are plugins in its folder.
        throw CatalogueError(isPostgres() ? "Нет драйвера PostgreSQL для Qt (sqldrivers\\qsqlpsql.dll и libpq.dll "
                                            "рядом с программой)"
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

bool Catalogue::uniqueDesignations(QSqlDatabase& db) {
  QSqlQuery q = Exec(db, isPostgres() ? schema::PostgresIndexNames() : schema::SqliteIndexNames());
  while (Next(q))
    if (q.value(0).toString() == QString::fromUtf8(schema::kDesignationIndex)) return true;
  return false;
}

void Catalogue::readDrillList(const std::function<void(const DrillListText&)>& entry) {
  qlonglong last = std::numeric_limits<qlonglong>::min();
  read("прочитать список сверл", [&](QSqlDatabase& db) { streamDrillList(db, last, entry); });
}

void Catalogue::streamDrillList(QSqlDatabase& db, qlonglong& last,
                                const std::function<void(const DrillListText&)>& entry) {
  QSqlQuery q = Run(db, schema::SelectDrillListAfter(uniqueDesignations(db)), {last});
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
    if (!indexesKept_) keepIndexes(db);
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
    // The row count, unless a stored drill already goes by that number.
    const NewPartsRow row = MakeNewPartsRow(FreeNumber(db, rowCount, {}, {}), id);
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
    indexesKept_ = false;
    // The count was removed since this object last wrote (by hand: the
    // program never removes it): the design is made again, adding it back.
    if (!countLost) throw;
    write(job);
  }
  rowCountKept_ = counted;
  indexesKept_ = true;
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

bool Catalogue::indexesMissing(QSqlDatabase& db) {
  QSet<QString> have;
  QSqlQuery q = Exec(db, isPostgres() ? schema::PostgresIndexNames() : schema::SqliteIndexNames());
  while (Next(q)) have.insert(q.value(0).toString());
  const auto has = [&](const char* name) { return have.contains(QString::fromUtf8(name)); };
  return !(has(schema::kSizesIndex) && has(schema::kDrawingNumberIndex) && has(schema::kDepthIndex) &&
           (!isPostgres() || has(schema::kDesignationBytesIndex)) &&
           (has(schema::kDesignationIndex) || has(schema::kDesignationLookup)));
}

void Catalogue::keepIndexes(QSqlDatabase& db) {
  const bool pg = isPostgres();
  const auto names = [&] {
    QSet<QString> have;
    QSqlQuery q = Exec(db, pg ? schema::PostgresIndexNames() : schema::SqliteIndexNames());
    while (Next(q)) have.insert(q.value(0).toString());
    return have;
  };
  QSet<QString> have = names();
  const auto missing = [&](const char* n) { return !have.contains(QString::fromUtf8(n)); };
  const bool designation = missing(schema::kDesignationIndex) && missing(schema::kDesignationLookup);
  const bool find = missing(schema::kDepthIndex) || (pg && missing(schema::kDesignationBytesIndex));
  if (missing(schema::kSizesIndex) || missing(schema::kDrawingNumberIndex) || designation || find) {
    if (pg) {
      // Made once, whoever else writes at the same moment.
      Exec(db, "SELECT pg_advisory_xact_lock(73550003)");
      have = names();
    }
    bool refused = false;
    // One index in a savepoint of its own: a refusal leaves the transaction usable.
    const auto make = [&](const char* name) {
      if (!missing(name) || refused) return true;
      Exec(db, "SAVEPOINT virdal_index");
      try {
        Exec(db, schema::CreateIndex(name));
        Exec(db, "RELEASE SAVEPOINT virdal_index");
        return true;
      } catch (const SqlFailure& f) {
        Exec(db, "ROLLBACK TO SAVEPOINT virdal_index");
        Exec(db, "RELEASE SAVEPOINT virdal_index");
        if (InsufficientPrivilege(pg, f.error)) {
          refused = true;
          return false;
        }
        if (UniqueViolation(pg, f.error)) return false;
        throw;
      }
    };
    make(schema::kSizesIndex);
    make(schema::kDrawingNumberIndex);
    make(schema::kDepthIndex);
    if (pg) make(schema::kDesignationBytesIndex);
    if (missing(schema::kDesignationLookup) && !make(schema::kDesignationIndex) && !refused) {
      make(schema::kDesignationLookup);
      QStringList repeated;
      QSqlQuery q = Exec(db, pg ? schema::PostgresDuplicateDesignations() : schema::SqliteDuplicateDesignations());
      while (Next(q))
        repeated << Quote(q.value(0).toString()) + " (id " + q.value(1).toString() + ")";
      tell(CatalogueNotice::Kind::DuplicateDesignations,
           "В каталоге " + Quote(displayName()) + " есть сверла с одним обозначением: " +
               repeated.join(", ") +
               ". Они остаются как есть (исправьте их в таблице сверл); новые сверла получают "
               "свободные номера.");
    }
    if (refused)
      tell(CatalogueNotice::Kind::IndexesNotMade,
           "Каталогу " + Quote(displayName()) +
               " не добавлены индексы поиска сверл по размерам и по обозначениям: у пользователя "
               "нет права создавать индексы. Поиск и новые обозначения работают без них, но "
               "медленнее в большом каталоге.");
  }
}

std::optional<DesignedDrill> Catalogue::findDrillWithSizes(const Sizes& sizes) {
  const Session session(*this);
  if (!indexesKept_) {
    bool whole = false;
    read("прочитать каталог", [&](QSqlDatabase& db) { whole = !indexesMissing(db); });
    if (whole) {
      indexesKept_ = true;
    } else {
      // A catalogue made before the index gets it now; one that cannot take
      // it (read-only, busy) is searched without it.
      WriteJob job;
      job.doing = "добавить индексы каталога";
      job.op = [&](QSqlDatabase& db) { keepIndexes(db); };
      try {
        write(job);
        indexesKept_ = true;
      } catch (const CatalogueError&) {
      }
    }
  }
  std::optional<DesignedDrill> found;
  read("найти сверло по размерам", [&](QSqlDatabase& db) {
    found.reset();
    QVariantList values;
    for (int n = 1; n <= 14; ++n) values << sizes.at(n);
    QSqlQuery q = Run(db, schema::SelectDrillWithSizes(), values);
    if (Next(q)) found = DesignedDrill{q.value(0).toInt(), 0, q.value(1).toString()};
  });
  return found;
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
