#include "store/SqliteCatalogue.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QThread>
#include <QUrl>
#include <QVariant>
#include <memory>
#include <random>
#include <sqlite3.h>

#include "store/CatalogueSchema.h"
#include "store/SqlSteps.h"
#include "store/SqliteFile.h"
#include "common/SystemError.h"

namespace virdal {

using namespace sqlitefile;

namespace {

// SQLite's result code of a failure: Qt's driver gives the extended code,
// whose low byte is the primary one (SQLITE_BUSY, SQLITE_READONLY …).
int PrimaryCode(const QSqlError& e) { return e.nativeErrorCode().toInt() & 0xff; }

// Another connection holds the file (SQLITE_BUSY) or a table of it
// (SQLITE_LOCKED): waiting may help.
bool Busy(const QSqlError& e) {
  const int code = PrimaryCode(e);
  return code == SQLITE_BUSY || code == SQLITE_LOCKED ||
         e.databaseText().contains("database is locked") ||
         e.databaseText().contains("database table is locked");
}

// SQLite's own connection under Qt's, for what Qt SQL does not offer. Qt's
// SQLite driver must use the very library this program is built with (as it
// does where Qt is built against the system's SQLite, as on Debian): a
// connection of another copy of SQLite is refused rather than handled by
// functions that do not know it.
sqlite3* Handle(QSqlDatabase& db) {
  const QVariant handle = db.driver()->handle();
  sqlite3* connection = nullptr;
  if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
    connection = *static_cast<sqlite3* const*>(handle.constData());
  static const bool sameLibrary = [&] {
    if (!connection) return false;
    QSqlQuery q(db);
    return q.exec("SELECT sqlite_source_id()") && q.next() &&
           q.value(0).toString() == QString::fromLatin1(sqlite3_sourceid());
  }();
  if (!connection || !sameLibrary)
    throw CatalogueError(
        "Драйвер SQLite для Qt работает не с той библиотекой SQLite, с которой собрана "
        "программа: каталог не открыт. Соберите программу с той же библиотекой SQLite, что и Qt.");
  return connection;
}

// SQLite's type affinity of a declared column type, as the catalogue's types.
std::optional<schema::ColumnType> Affinity(const QString& declared) {
  const QString t = declared.toUpper();
  if (t.contains("INT")) return schema::ColumnType::Integer;
  if (t.contains("CHAR") || t.contains("CLOB") || t.contains("TEXT"))
    return schema::ColumnType::Text50;
  if (t.contains("REAL") || t.contains("FLOA") || t.contains("DOUB"))
    return schema::ColumnType::Double;
  return std::nullopt;
}

// Takes the file's write lock. While another designer holds it, asks again
// every fraction of a millisecond rather than in SQLite's own growing steps:
// a design holds the lock for well under a millisecond.
void BeginWriting(QSqlDatabase& db, const QDeadlineTimer& deadline, int busyTimeoutMs) {
  const QString restore = QStringLiteral("PRAGMA busy_timeout = %1").arg(busyTimeoutMs);
  static thread_local std::minstd_rand jitter(std::random_device{}());
  Exec(db, "PRAGMA busy_timeout = 0");
  for (;;) {
    QSqlQuery q(db);
    if (q.exec("BEGIN IMMEDIATE")) break;
    if (!Busy(q.lastError()) || deadline.hasExpired()) {
      const QSqlError e = q.lastError();
      Exec(db, restore);
      throw SqlFailure{e};
    }
    QThread::usleep(100 + jitter() % 400);
  }
  Exec(db, restore);
}

}  // namespace

SqliteCatalogue::SqliteCatalogue(const QString& path, const CatalogueOptions& options)
    : Catalogue(path, options, QStringLiteral("QSQLITE")) {
  CheckCatalogueFile(path);
}

void SqliteCatalogue::open(QSqlDatabase& db, bool check) {
  // A blank file read as an empty catalogue is looked at again by every job:
  // a writer may have made its tables meanwhile.
  if (blank_) check = true;
  blank_ = false;
  if (check && options_.reader && !QFileInfo::exists(where_)) {
    // Nothing to read, and a reader makes no file: an empty catalogue in memory.
    db.setDatabaseName(QStringLiteral(":memory:"));
    db.setConnectOptions(QString());
    if (!db.open()) fail(db.lastError(), "открыть каталог");
    readBlank(db);
    return;
  }
  if (check) {
    // Where the file lies decides how it is locked, from this open on.
    network_ = NetworkFileSystem(where_);
    const auto locking = options_.sqliteLocking;
    exclusive_ = locking == CatalogueOptions::SqliteLocking::Exclusive ||
                 (locking == CatalogueOptions::SqliteLocking::Auto && network_.has_value());
    const QFileInfo fi(where_);
    if (fi.exists()) {
      if (fi.isDir())
        throw CatalogueError((Quote(where_) + " — папка, а не файл каталога").toStdString());
      if (fi.size() > 0) CheckSqliteHeader(where_, Quote(where_));
    }
  }
  connect(db);
  if (check) checkSchema(db);
  if (blank_) return;
  // Only a catalogue keeps its log files: a file refused is left as it was.
  if (!readOnly_) keepLogFiles(db);
  if (created_)
    tell(CatalogueNotice::Kind::Created, "Создан новый каталог сверл " + Quote(where_));
  if (check && network_)
    tell(CatalogueNotice::Kind::NetworkShare, NetworkShareWarning(where_, *network_, exclusive_));
}

void SqliteCatalogue::connect(QSqlDatabase& db) {
  readOnly_ = false;
  QString name = where_;
  QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(options_.busyTimeoutMs);
  const QFileInfo fi(where_);
  if (fi.exists()) {
    // A reader must leave nothing behind that locks the writers out: SQLite
    // makes the log files (-wal, -shm) as the user who opens a catalogue in
    // write-ahead-log mode first, with the catalogue's mode, so that files a
    // reader made could not be written by anybody else.
    const bool fileWritable = MayWrite(where_);
    const bool folderWritable = MayWriteFolder(where_);
    const bool logFiles =
        QFileInfo::exists(where_ + "-wal") && QFileInfo::exists(where_ + "-shm");
    if (!fileWritable || (!folderWritable && !logFiles)) {
      readOnly_ = true;
      if (logFiles || !HeaderSaysLog(where_)) {
        options.prepend("QSQLITE_OPEN_READONLY;");
      } else if (OnReadOnlyFileSystem(where_)) {
        // Nobody writes a file on a read-only file system: read it as it stands.
        name = QUrl::fromLocalFile(fi.absoluteFilePath()).toString(QUrl::FullyEncoded) +
               "?immutable=1";
        options.prepend("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI;");
      } else {
        throw CatalogueError(
            MissingLogFilesMessage(where_, fileWritable, folderWritable).toStdString());
      }
    }
  }
  db.setDatabaseName(name);
  db.setConnectOptions(options);
  if (!db.open()) fail(db.lastError(), "открыть каталог");
  if (exclusive_) {
    // Before the file is first read: the connection then keeps its locks
    // until the job closes it, and a log in write-ahead mode uses no shared
    // memory (which other computers could not see).
    QSqlQuery exclusive(db);
    if (!exclusive.exec("PRAGMA locking_mode=EXCLUSIVE")) fail(exclusive.lastError(), "открыть каталог");
  }
  if (!readOnly_) {
    // Every commit reaches the disk before the design is reported done.
    QSqlQuery full(db);
    if (!full.exec("PRAGMA synchronous=FULL")) fail(full.lastError(), "открыть каталог");
  }
}

void SqliteCatalogue::checkSchema(QSqlDatabase& db) {
  const QString shown = Quote(where_);
  // Write-ahead logging lets readers and a writer of one computer work at
  // once; in the exclusive mode a rollback journal, which a network file
  // system's locks keep whole, and which a program opening the file without
  // the exclusive mode also uses safely.
  const auto toLog = [&] {
    const QString wanted = exclusive_ ? "delete" : "wal";
    const QString mode = Single(db, "PRAGMA journal_mode=" + wanted.toUpper()).toString();
    if (mode.compare(wanted, Qt::CaseInsensitive) == 0) return;
    if (exclusive_)
      throw CatalogueError(("Каталог " + shown + " не удаётся перевести в режим журнала DELETE " +
                            "(режим «" + mode + "»), нужный для монопольного режима. Файл не изменён.")
                               .toStdString());
    throw CatalogueError(("Каталог " + shown + " не удаётся перевести в режим журнала WAL " +
                          "(режим «" + mode + "»), без которого его нельзя делить с другими " +
                          "пользователями. Файл не изменён.")
                             .toStdString());
  };
  try {
    const QDeadlineTimer deadline(options_.busyTimeoutMs);
    for (;;) {
      try {
        if (Single(db, "SELECT count(*) FROM sqlite_master").toLongLong() == 0) {
          // A reader takes no write lock: it reads the blank file as an
          // empty catalogue, and the first writer makes the tables.
          if (options_.reader) {
            readBlank(db);
            return;
          }
          // A new (or empty) file: no data to lose. Create the schema under the
          // write lock, so that two programs starting together create it once;
          // the lock is asked for as a design asks for it, so that designers
          // already writing do not keep winning it.
          Exec(db, "PRAGMA busy_timeout = 0");
          toLog();
          BeginWriting(db, deadline, options_.busyTimeoutMs);
          try {
            if (Single(db, "SELECT count(*) FROM sqlite_master").toLongLong() == 0) {
              for (const QString& sql : schema::SqliteStatements()) Exec(db, sql);
              created_ = true;
            }
            Exec(db, "COMMIT");
          } catch (...) {
            rollBack(db);
            throw;
          }
        }
        break;
      } catch (const SqlFailure& f) {
        Exec(db, QStringLiteral("PRAGMA busy_timeout = %1").arg(options_.busyTimeoutMs));
        if (!Busy(f.error) || deadline.hasExpired()) throw;
        QThread::usleep(100 + std::minstd_rand(std::random_device{}())() % 400);
      }
    }
    Exec(db, QStringLiteral("PRAGMA busy_timeout = %1").arg(options_.busyTimeoutMs));
    if (created_) return;
    // Only reads until the file is known to be a catalogue.
    std::map<QString, schema::FoundObject> found;
    for (const schema::Object& o : schema::Objects()) {
      QSqlQuery t = Run(db, "SELECT type FROM sqlite_master WHERE name = ?", {o.name});
      if (!Next(t)) continue;
      const QString type = t.value(0).toString();
      t.finish();
      schema::FoundObject object;
      // An index or a trigger of that name is neither: it is what was not wanted.
      object.isView = type == "view" || (type != "table" && !o.isView);
      QSqlQuery c = Run(db, "SELECT name, type, pk FROM pragma_table_info(?)", {o.name});
      while (Next(c)) {
        const QString declared = c.value(1).toString();
        object.columns.push_back({c.value(0).toString(), declared, Affinity(declared),
                                  c.value(2).toInt() == 1 && declared.toUpper() == "INTEGER"});
      }
      found.emplace(o.name, std::move(object));
    }
    schema::CheckObjects(found, "Файл " + shown, "Файл не изменён.");
    // A catalogue: bring it to write-ahead logging and add the view's
    // triggers if it lacks them; a read-only file stays as it is.
    if (readOnly_) return;
    toLog();
    const int triggers = Single(db,
                                "SELECT count(*) FROM sqlite_master WHERE type = 'trigger' AND "
                                "tbl_name = 'Запрос1'")
                             .toInt();
    if (triggers < 2) {
      // A repair that fails (another writer past the timeout, a full disk)
      // is left for the next open: the catalogue can be read and designed
      // into without the triggers, and an edit of the table checks that the
      // view carried it.
      bool repaired = false;
      try {
        Exec(db, "BEGIN IMMEDIATE");
        for (const QString& sql : schema::SqliteTriggerStatements(true)) Exec(db, sql);
        Exec(db, "COMMIT");
        repaired = true;
      } catch (const SqlFailure&) {
        rollBack(db);
      }
      if (repaired) tellViewRepaired();
    }
    // The look-ups' and the find's indexes, added to a catalogue made before
    // them (once: each is made only when missing). A writer's open only; one
    // that fails (another writer past the timeout, a full disk) is left for
    // the next open or the first design.
    if (!options_.reader && indexesMissing(db)) {
      try {
        Exec(db, "BEGIN IMMEDIATE");
        keepIndexes(db);
        Exec(db, "COMMIT");
      } catch (const SqlFailure&) {
        rollBack(db);
      }
    }
  } catch (const SqlFailure& f) {
    fail(f.error, created_ ? "создать каталог" : "открыть каталог");
  }
}

void SqliteCatalogue::readBlank(QSqlDatabase& db) {
  // The tables in the connection's temporary schema: every read finds what
  // an empty catalogue holds, and the file is not written.
  try {
    for (QString sql : schema::SqliteStatements()) {
      sql.replace("CREATE TABLE ", "CREATE TEMP TABLE ").replace("CREATE VIEW ", "CREATE TEMP VIEW ");
      Exec(db, sql);
    }
  } catch (const SqlFailure& f) {
    fail(f.error, "открыть каталог");
  }
  blank_ = true;
}

void SqliteCatalogue::keepLogFiles(QSqlDatabase& db) {
  // Persistent write-ahead log: the log files stay when the last connection
  // closes, so that readers without write rights can read the catalogue
  // without making the files themselves.
  int keep = 1;
  if (sqlite3_file_control(Handle(db), "main", SQLITE_FCNTL_PERSIST_WAL, &keep) != SQLITE_OK)
    throw CatalogueError(("Каталог " + Quote(where_) +
                          ": SQLite не сохраняет файлы журнала рядом с ним; каталог не открыт.")
                             .toStdString());
  // A size limit makes the last close empty the log it keeps.
  try {
    Exec(db, "PRAGMA journal_size_limit = 1048576");
  } catch (const SqlFailure& f) {
    fail(f.error, "открыть каталог");
  }
}

void SqliteCatalogue::rollBack(QSqlDatabase& db) {
  // SQLite ends some failed transactions itself; a connection that is still
  // inside one after the rollback is not used again.
  QSqlQuery q(db);
  if (!q.exec("ROLLBACK") && sqlite3_get_autocommit(Handle(db)) == 0) broken_ = true;
}

void SqliteCatalogue::read(const QString& doing, const std::function<void(QSqlDatabase&)>& op) {
  const Session session(*this);
  QSqlDatabase db = connection();
  const QDeadlineTimer deadline(options_.busyTimeoutMs);
  for (;;) {
    try {
      op(db);
      return;
    } catch (const SqlFailure& f) {
      if (!Busy(f.error) || deadline.hasExpired()) fail(f.error, doing);
      QThread::msleep(5);
    }
  }
}

void SqliteCatalogue::write(const WriteJob& job) {
  if (blank_) {
    // A write after all: the file is opened as a writer opens it.
    options_.reader = false;
    reconnect();
  }
  const Session session(*this);
  if (readOnly_)
    throw CatalogueError(("Каталог " + Quote(where_) + " открыт только для чтения: " +
                          (job.notDone.isEmpty() ? "не удалось " + job.doing : job.notDone) +
                          ". " + ReadOnlyCause(where_))
                             .toStdString());
  QSqlDatabase db = connection();
  const QDeadlineTimer deadline(options_.busyTimeoutMs);
  for (;;) {
    bool begun = false;
    try {
      // The write lock is taken at once (waiting the busy timeout for another
      // writer), so that nobody can write between a check and the write.
      BeginWriting(db, deadline, options_.busyTimeoutMs);
      begun = true;
      job.op(db);
      Exec(db, "COMMIT");
      return;
    } catch (const SqlFailure& f) {
      if (begun) rollBack(db);
      if (Busy(f.error) && !deadline.hasExpired() && !broken_) {
        QThread::msleep(5);
        continue;
      }
      fail(f.error, job.doing);
    } catch (...) {
      if (begun) rollBack(db);
      throw;
    }
  }
}

void SqliteCatalogue::holdDrillRows(QSqlDatabase&, qlonglong) {
  // The write transaction holds the whole file's write lock already.
}

void SqliteCatalogue::setNextIds(QSqlDatabase& db, qint64 sizesAtLeast) {
  // AUTOINCREMENT follows the highest id stored by itself; an id above it
  // that must never be given is written into its sequence.
  if (sizesAtLeast <= 0) return;
  Run(db, "UPDATE sqlite_sequence SET seq = ? WHERE name = 'Размеры' AND seq < ?",
      {sizesAtLeast, sizesAtLeast});
  Run(db,
      "INSERT INTO sqlite_sequence (name, seq) SELECT 'Размеры', ? WHERE NOT EXISTS "
      "(SELECT 1 FROM sqlite_sequence WHERE name = 'Размеры')",
      {sizesAtLeast});
}

void SqliteCatalogue::streamDrillList(QSqlDatabase& db, qlonglong& last,
                                      const std::function<void(const DrillListText&)>& entry) {
  // Straight through SQLite's own interface: the texts as the file holds
  // them (UTF-8), without Qt's conversions of every value, so that listing a
  // large catalogue costs what SQLite's reading costs.
  sqlite3* connection = Handle(db);
  const QByteArray sql = schema::SelectDrillListAfter(uniqueDesignations(db)).toUtf8();
  sqlite3_stmt* statement = nullptr;
  const auto failure = [&](int code) {
    return SqlFailure{QSqlError(QStringLiteral("Unable to fetch row"),
                                QString::fromUtf8(sqlite3_errmsg(connection)),
                                QSqlError::StatementError, QString::number(code))};
  };
  if (const int rc = sqlite3_prepare_v2(connection, sql.constData(), int(sql.size()), &statement, nullptr);
      rc != SQLITE_OK)
    throw failure(rc);
  const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> finish(statement, sqlite3_finalize);
  if (const int rc = sqlite3_bind_int64(statement, 1, last); rc != SQLITE_OK) throw failure(rc);
  const auto column = [&](int i) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
    return text ? std::string_view(text, std::size_t(sqlite3_column_bytes(statement, i)))
                : std::string_view();
  };
  for (;;) {
    const int rc = sqlite3_step(statement);
    if (rc == SQLITE_DONE) return;
    if (rc != SQLITE_ROW) throw failure(rc);
    last = sqlite3_column_int64(statement, 0);
    entry({column(2), column(1)});
  }
}

bool SqliteCatalogue::keepRowCount(QSqlDatabase& db) {
  // The write transaction holds the file against every other writer.
  if (Single(db, schema::SqliteRowCountParts()).toInt() < schema::RowCountParts(false)) {
    for (const QString& sql : schema::SqliteKeepRowCount()) Exec(db, sql);
  } else {
    Exec(db, schema::RestoreRowCount());
  }
  return true;
}

QString SqliteCatalogue::describe(const QSqlError& e, const QString& doing) const {
  const QString shown = Quote(where_);
  const QString text = e.databaseText().isEmpty() ? e.driverText() : e.databaseText();
  switch (PrimaryCode(e)) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return "Каталог " + shown + " занят другим пользователем дольше " +
             QString::number(options_.busyTimeoutMs / 1000.0) + " с; не удалось " + doing +
             ". Повторите позже.";
    case SQLITE_READONLY:
      return "Каталог " + shown + " открыт только для чтения: не удалось " + doing + ". " +
             ReadOnlyCause(where_);
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      return "Файл каталога " + shown + " повреждён или не является каталогом: не удалось " +
             doing + ". Восстановите его из резервной копии.";
    case SQLITE_IOERR:
      // A write that found no room is often told as an input/output error
      // (the log's shared memory could not grow, say).
      if (!DiskFullAt(QFileInfo(where_).absolutePath().toStdString())) break;
      [[fallthrough]];
    case SQLITE_FULL:
      return "Нет места на диске для каталога " + shown + ": не удалось " + doing + ".";
    case SQLITE_CANTOPEN:
      return "Не удаётся открыть или создать файл каталога " + shown +
             ": проверьте путь и права на папку.";
    default:
      break;
  }
  if (Busy(e)) return "Каталог " + shown + " занят другим пользователем; повторите позже.";
  return "Не удалось " + doing + " " + shown + ": " + text;
}

}  // namespace virdal
