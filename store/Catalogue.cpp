#include "Catalogue.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>
#include <QUrl>
#include <QVariant>
#include <atomic>
#include <cstdio>
#include <functional>
#include <random>
#include <stdexcept>

#if defined(Q_OS_UNIX)
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#endif
#if defined(VIRDAL_HAVE_SQLITE_API)
#include <QSqlDriver>
#include <sqlite3.h>
#endif

#include "CatalogueSchema.h"
#include "NumberText.h"
#include "SizeCalculation.h"

namespace virdal {

namespace {

// A failed statement, carried up to the operation that knows what it was doing.
struct SqlFailure {
  QSqlError error;
};

QSqlQuery Exec(QSqlDatabase& db, const QString& sql) {
  QSqlQuery q(db);
  if (!q.exec(sql)) throw SqlFailure{q.lastError()};
  return q;
}

QSqlQuery Prepare(QSqlDatabase& db, const QString& sql) {
  QSqlQuery q(db);
  if (!q.prepare(sql)) throw SqlFailure{q.lastError()};
  return q;
}

void Run(QSqlQuery& q) {
  if (!q.exec()) throw SqlFailure{q.lastError()};
}

int NativeCode(const QSqlError& e) { return e.nativeErrorCode().toInt(); }

bool SqliteBusy(const QSqlError& e) {
  const int primary = NativeCode(e) & 0xff;
  return primary == 5 || primary == 6 || e.databaseText().contains("database is locked") ||
         e.databaseText().contains("database table is locked");
}

QString Quote(const QString& s) { return QStringLiteral("«") + s + QStringLiteral("»"); }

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

std::atomic<int> connectionCounter{0};

// The SQLite file header: refuse what is not an SQLite file, or an SQLite file
// cut short, before SQLite itself touches it.
void CheckSqliteHeader(const QString& path, const QString& shown) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    throw CatalogueError(
        ("Нет доступа к файлу каталога " + shown + ": " + f.errorString()).toStdString());
  const QByteArray h = f.read(100);
  const qint64 size = f.size();
  f.close();
  static const QByteArray magic("SQLite format 3\0", 16);
  if (!h.startsWith(magic))
    throw CatalogueError(("Файл " + shown +
                          " не является каталогом сверл: это не база данных SQLite. "
                          "Файл не изменён.")
                             .toStdString());
  if (h.size() < 100)
    throw CatalogueError(("Файл каталога " + shown +
                          " обрезан (повреждён); восстановите его из резервной копии. "
                          "Файл не изменён.")
                             .toStdString());
  auto be = [&](int at, int n) {
    quint32 v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | static_cast<quint8>(h[at + i]);
    return v;
  };
  quint32 pageSize = be(16, 2);
  if (pageSize == 1) pageSize = 65536;
  const quint32 pages = be(28, 4);
  const bool pagesValid = pages > 0 && be(24, 4) == be(92, 4);
  // With a write-ahead log present the file may legitimately lag behind its
  // header until the log is checkpointed.
  const QFileInfo wal(path + "-wal");
  const bool walPending = wal.exists() && wal.size() > 0;
  if (pagesValid && !walPending && size < qint64(pages) * pageSize)
    throw CatalogueError(("Файл каталога " + shown + " обрезан (повреждён): в нём " +
                          QString::number(size) + " байт вместо " +
                          QString::number(qint64(pages) * pageSize) +
                          "; восстановите его из резервной копии. Файл не изменён.")
                             .toStdString());
}

// The forms of a catalogue's place that SQLite reads as no file of its own:
// an empty name (a temporary database), ":memory:" and every "file:" URI
// (memory databases, shared caches, other modes). A drill stored there would
// be reported saved and be gone with the program.
void CheckCatalogueFile(const QString& where) {
  const QString shown = Quote(where);
  if (where.trimmed().isEmpty())
    throw CatalogueError(
        "Каталог не задан: укажите путь к файлу каталога или адрес "
        "postgresql://ПОЛЬЗОВАТЕЛЬ@СЕРВЕР:ПОРТ/БАЗА.");
  if (where == ":memory:")
    throw CatalogueError((shown +
                          " — не файл: такой каталог SQLite держит в памяти, и сверла в нём "
                          "пропали бы с концом программы. Укажите путь к файлу каталога.")
                             .toStdString());
  if (where.startsWith("file:", Qt::CaseInsensitive)) {
    const QUrl url(where);
    const bool plainFile = url.isValid() && !url.hasQuery() && !url.hasFragment() &&
                           (url.host().isEmpty() || url.host() == "localhost") &&
                           !url.path().isEmpty() && url.path() != ":memory:";
    throw CatalogueError(
        (shown +
         " — адрес SQLite, а не путь к файлу: по такому адресу SQLite может держать каталог в "
         "памяти или открыть его не так, как файл, и сверла в нём могли бы пропасть. Укажите "
         "путь к файлу каталога" +
         (plainFile ? " (" + Quote(QDir::toNativeSeparators(url.toLocalFile())) + ")" : QString()) +
         ".")
            .toStdString());
  }
}

// Whether the file header says write-ahead logging (read and write versions 2).
bool HeaderSaysLog(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return false;
  const QByteArray h = f.read(20);
  return h.size() == 20 && h[18] == 2 && h[19] == 2;
}

QString FolderOf(const QString& path) { return QFileInfo(path).absolutePath(); }

// Whether this process may write `path` (by its effective user).
bool MayWrite(const QString& path) {
#if defined(Q_OS_UNIX)
  return ::eaccess(QFile::encodeName(path).constData(), W_OK) == 0;
#else
  return QFileInfo(path).isWritable();
#endif
}

// Whether this process may make and remove files in the folder of `path`.
bool MayWriteFolder(const QString& path) {
#if defined(Q_OS_UNIX)
  return ::eaccess(QFile::encodeName(FolderOf(path)).constData(), W_OK | X_OK) == 0;
#else
  return QFileInfo(FolderOf(path)).isWritable();
#endif
}

bool OnReadOnlyFileSystem(const QString& path) {
#if defined(Q_OS_UNIX)
  struct statvfs fs {};
  return ::statvfs(QFile::encodeName(path).constData(), &fs) == 0 && (fs.f_flag & ST_RDONLY);
#else
  Q_UNUSED(path);
  return false;
#endif
}

QString LogFileName(const QString& path, const char* suffix) {
  return QFileInfo(path).fileName() + QString::fromLatin1(suffix);
}

// "файла журнала «a»" or "файлов журнала «a» и «b»".
QString LogFilesPhrase(const QStringList& names) {
  QStringList quoted;
  for (const QString& n : names) quoted << Quote(n);
  return (names.size() == 1 ? "файла журнала " : "файлов журнала ") + quoted.join(" и ");
}

// A reader that SQLite would make create the log files of a catalogue in
// write-ahead-log mode, or that cannot have them made: what is missing and
// the rights needed.
QString MissingLogFilesMessage(const QString& path, bool fileWritable, bool folderWritable) {
  QStringList missing;
  for (const char* suffix : {"-wal", "-shm"})
    if (!QFileInfo::exists(path + suffix)) missing << LogFileName(path, suffix);
  const QString files = LogFilesPhrase(missing);
  const QString folder = Quote(QDir::toNativeSeparators(FolderOf(path)));
  const QString opener =
      " — или пусть каталог откроет тот, у кого эти права есть: программа оставляет файлы "
      "журнала рядом с каталогом, и тогда его можно читать без права записи.";
  QString m = "Каталог " + Quote(path) + " нельзя открыть: ";
  if (fileWritable)
    m += "нет права записи в его папку " + folder + ", а рядом с каталогом нет " + files +
         ", без которых SQLite его не откроет. Нужно право записи в папку каталога" +
         opener;
  else if (folderWritable)
    m += "у вас нет права записи на файл каталога, а рядом с ним нет " + files +
         ": SQLite создал бы их от вашего имени, и другие пользователи больше не "
         "смогли бы сохранять в каталог сверла. Нужно право записи на файл каталога" +
         opener;
  else
    m += "у вас нет права записи ни на файл каталога, ни на его папку " + folder +
         ", а без " + files + " рядом с ним SQLite не может его прочитать. Нужно "
         "право записи на файл каталога и его папку" + opener;
  return m;
}

#if defined(Q_OS_UNIX)
QString UserName(uid_t uid) {
  struct passwd pw {};
  struct passwd* found = nullptr;
  char buffer[4096];
  if (::getpwuid_r(uid, &pw, buffer, sizeof buffer, &found) == 0 && found)
    return QString::fromLocal8Bit(found->pw_name);
  return "uid " + QString::number(uid);
}

QString ModeText(mode_t mode) {
  const char* letters = "rwxrwxrwx";
  QString t;
  for (int bit = 0; bit < 9; ++bit) t += (mode & (0400 >> bit)) ? QChar(letters[bit]) : QChar('-');
  return t + QStringLiteral(" (%1)").arg(mode & 0777, 3, 8, QChar('0'));
}
#endif

// The log files of the catalogue at `path` that exist and that this process
// may not write, with their owners and modes; empty when there are none.
QString UnwritableLogFiles(const QString& path) {
#if defined(Q_OS_UNIX)
  QStringList found;
  for (const char* suffix : {"-wal", "-shm"}) {
    const QString file = path + suffix;
    struct stat st {};
    if (::stat(QFile::encodeName(file).constData(), &st) != 0 || MayWrite(file)) continue;
    found << Quote(LogFileName(path, suffix)) + " (владелец " + UserName(st.st_uid) +
                 ", права " + ModeText(st.st_mode) + ")";
  }
  if (found.isEmpty()) return {};
  const QFileInfo wal(path + "-wal");
  return "Причина — файлы журнала каталога, в которые вам нельзя писать: " + found.join(", ") +
         ". " +
         (wal.exists() && wal.size() > 0
              ? "Нужно право записи на них (удалять их нельзя: в " +
                    Quote(LogFileName(path, "-wal")) +
                    " есть изменения, ещё не перенесённые в файл каталога)."
              : QString("Когда каталог никем не открыт, их можно удалить (программа "
                        "создаст их заново); или нужно право записи на них."));
#else
  Q_UNUSED(path);
  return {};
#endif
}

// Keeps the log files when the last connection closes (persistent
// write-ahead log, emptied on close): readers without write rights can then
// read the catalogue without making the files themselves.
void KeepLogFiles(QSqlDatabase& db) {
#if defined(VIRDAL_HAVE_SQLITE_API)
  const QVariant handle = db.driver()->handle();
  if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) return;
  sqlite3* connection = *static_cast<sqlite3* const*>(handle.constData());
  if (!connection) return;
  int keep = 1;
  sqlite3_file_control(connection, "main", SQLITE_FCNTL_PERSIST_WAL, &keep);
  // A size limit makes the last close empty the log it keeps.
  QSqlQuery(db).exec("PRAGMA journal_size_limit = 1048576");
#else
  Q_UNUSED(db);
#endif
}

enum class Kind { Int, Real, Text };

Kind SqliteAffinity(const QString& declared, bool* known) {
  const QString t = declared.toUpper();
  *known = true;
  if (t.contains("INT")) return Kind::Int;
  if (t.contains("CHAR") || t.contains("CLOB") || t.contains("TEXT")) return Kind::Text;
  if (t.contains("REAL") || t.contains("FLOA") || t.contains("DOUB")) return Kind::Real;
  *known = false;
  return Kind::Text;
}

Kind PostgresKind(const QString& dataType, bool* known) {
  *known = true;
  if (dataType == "integer" || dataType == "bigint" || dataType == "smallint") return Kind::Int;
  if (dataType == "double precision" || dataType == "real") return Kind::Real;
  if (dataType == "character varying" || dataType == "text" || dataType == "character")
    return Kind::Text;
  *known = false;
  return Kind::Text;
}

Kind KindOf(schema::ColumnType t) {
  switch (t) {
    case schema::ColumnType::Id:
    case schema::ColumnType::Integer:
      return Kind::Int;
    case schema::ColumnType::Double:
      return Kind::Real;
    case schema::ColumnType::Text50:
      return Kind::Text;
  }
  return Kind::Text;
}

QString KindName(Kind k) {
  switch (k) {
    case Kind::Int:
      return "целый";
    case Kind::Real:
      return "вещественный";
    case Kind::Text:
      return "текстовый";
  }
  return {};
}

struct FoundColumn {
  QString name;
  QString type;
  bool autoAssigned = false;
};

// Compares what the database holds with the catalogue's objects; returns the
// problems found, each naming the object or column.
QStringList Compare(const schema::Object& want, const std::vector<FoundColumn>& found,
                    bool postgres) {
  QStringList problems;
  const QString where =
      want.isView ? "в представлении " + Quote(want.name) : "в таблице " + Quote(want.name);
  for (const schema::Column& c : want.columns) {
    const FoundColumn* f = nullptr;
    for (const FoundColumn& fc : found)
      if (fc.name == c.name) f = &fc;
    if (!f) {
      problems << "нет столбца " + Quote(c.name) + " " + where;
      continue;
    }
    bool known = false;
    const Kind k = postgres ? PostgresKind(f->type, &known) : SqliteAffinity(f->type, &known);
    // A view's computed column has no declared type in SQLite.
    if (!known && want.isView && !postgres && f->type.isEmpty()) continue;
    if (!known || k != KindOf(c.type))
      problems << "столбец " + Quote(c.name) + " " + where + " имеет тип " + Quote(f->type) +
                      " вместо типа «" + KindName(KindOf(c.type)) + "»";
    else if (c.type == schema::ColumnType::Id && !want.isView && !f->autoAssigned)
      problems << "столбец " + Quote(c.name) + " " + where +
                      " не получает значения от базы данных (нет автоувеличения)";
  }
  return problems;
}

}  // namespace

Catalogue::Catalogue(const QString& where) : Catalogue(where, CatalogueOptions{}) {}

Catalogue::Catalogue(const QString& where, const QString& password)
    : Catalogue(where, CatalogueOptions{password, CatalogueOptions{}.busyTimeoutMs}) {}

Catalogue::Catalogue(const QString& where, const CatalogueOptions& options)
    : where_(where), options_(options) {
  connectionName_ = QStringLiteral("virdal-catalogue-%1").arg(connectionCounter++);
  postgres_ = where_.startsWith("postgresql://") || where_.startsWith("postgres://");
  if (!postgres_) CheckCatalogueFile(where_);
  try {
    const Session check(*this);
  } catch (...) {
    close();
    QSqlDatabase::removeDatabase(connectionName_);
    throw;
  }
}

Catalogue::~Catalogue() {
  close();
  QSqlDatabase::removeDatabase(connectionName_);
}

Catalogue::Session::Session(Catalogue& catalogue) : catalogue_(catalogue) { catalogue_.acquire(); }

Catalogue::Session::~Session() { catalogue_.release(); }

QSqlDatabase Catalogue::Session::database() const { return catalogue_.connection(); }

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
    // A lost PostgreSQL connection: the next job opens a new one.
    close();
    broken_ = false;
    checked_ = false;
  }
  if (!connection().isOpen()) {
    try {
      if (checked_ && !postgres_) {
        QSqlDatabase db = connection();
        connectSqlite(db);
        if (!readOnly_) KeepLogFiles(db);
      } else {
        checked_ = false;
        open();
        checked_ = true;
      }
    } catch (...) {
      if (sessions_ == 0) close();
      throw;
    }
  }
  ++sessions_;
}

void Catalogue::release() {
  if (--sessions_ == 0 && !pinned_ && !postgres_) close();
}

QString Catalogue::displayName() const {
  if (!postgres_) return where_;
  const QString shown = QUrl(where_).toString(QUrl::RemovePassword);
  if (!shown.isEmpty()) return shown;
  // An address Qt cannot read (a port out of range, say) is shown as given,
  // with whatever stands between the user name and the last "@" left out.
  const qsizetype from = where_.indexOf("://") + 3;
  const qsizetype at = where_.lastIndexOf('@');
  const qsizetype colon = where_.indexOf(':', from);
  if (at < from || colon < 0 || colon > at) return where_;
  return where_.left(colon) + where_.mid(at);
}

void Catalogue::close() {
  QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
  if (db.isValid()) db.close();
}

void Catalogue::reconnect() {
  close();
  broken_ = false;
  checked_ = false;
  if (postgres_ || sessions_ > 0 || pinned_) {
    open();
    checked_ = true;
  }
}

void Catalogue::open() {
  readOnly_ = false;
  postgres_ = where_.startsWith("postgresql://") || where_.startsWith("postgres://");
  const QString driver = postgres_ ? "QPSQL" : "QSQLITE";
  if (!QSqlDatabase::isDriverAvailable(driver))
    throw CatalogueError(postgres_ ? "Нет драйвера PostgreSQL для Qt (пакет libqt6sql6-psql)"
                                   : "Нет драйвера SQLite для Qt (пакет libqt6sql6-sqlite)");
  QSqlDatabase db = QSqlDatabase::contains(connectionName_)
                        ? QSqlDatabase::database(connectionName_, false)
                        : QSqlDatabase::addDatabase(driver, connectionName_);
  if (postgres_)
    openPostgres(db);
  else
    openSqlite(db);
}

void Catalogue::connectSqlite(QSqlDatabase& db) {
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
  if (!readOnly_) {
    // Every commit reaches the disk before the design is reported done.
    QSqlQuery full(db);
    if (!full.exec("PRAGMA synchronous=FULL")) fail(full.lastError(), "открыть каталог");
  }
}

void Catalogue::openSqlite(QSqlDatabase& db) {
  const QString shown = Quote(where_);
  const QFileInfo fi(where_);
  if (fi.exists()) {
    if (fi.isDir()) throw CatalogueError((shown + " — папка, а не файл каталога").toStdString());
    if (fi.size() > 0) CheckSqliteHeader(where_, shown);
  }
  connectSqlite(db);
  try {
    const QDeadlineTimer deadline(options_.busyTimeoutMs);
    for (;;) {
      try {
        QSqlQuery n = Exec(db, "SELECT count(*) FROM sqlite_master");
        n.next();
        const bool blank = n.value(0).toLongLong() == 0;
        n.finish();
        if (blank) {
          // A new (or empty) file: no data to lose. Create the schema under the
          // write lock, so that two programs starting together create it once.
          Exec(db, "PRAGMA journal_mode=WAL");
          Exec(db, "BEGIN IMMEDIATE");
          try {
            QSqlQuery again = Exec(db, "SELECT count(*) FROM sqlite_master");
            again.next();
            const bool stillBlank = again.value(0).toLongLong() == 0;
            again.finish();
            if (stillBlank) {
              for (const QString& sql : schema::SqliteStatements()) Exec(db, sql);
              created_ = true;
            }
            Exec(db, "COMMIT");
          } catch (...) {
            QSqlQuery(db).exec("ROLLBACK");
            throw;
          }
        }
        break;
      } catch (const SqlFailure& f) {
        if (!SqliteBusy(f.error) || deadline.hasExpired()) throw;
        QThread::msleep(20);
      }
    }
    if (!created_) {
      // Only reads until the file is known to be a catalogue.
      QStringList missing, problems;
      for (const schema::Object& o : schema::Objects()) {
        QSqlQuery t = Prepare(db, "SELECT type FROM sqlite_master WHERE name = ?");
        t.addBindValue(o.name);
        Run(t);
        if (!t.next()) {
          missing << (o.isView ? "нет представления " : "нет таблицы ") + Quote(o.name);
          continue;
        }
        const QString type = t.value(0).toString();
        if (type != (o.isView ? "view" : "table")) {
          missing << Quote(o.name) + (o.isView ? " не представление" : " не таблица");
          continue;
        }
        t.finish();
        QSqlQuery c = Prepare(db, "SELECT name, type, pk FROM pragma_table_info(?)");
        c.addBindValue(o.name);
        Run(c);
        std::vector<FoundColumn> found;
        while (c.next())
          found.push_back(
              {c.value(0).toString(), c.value(1).toString(),
               c.value(2).toInt() == 1 && c.value(1).toString().toUpper() == "INTEGER"});
        problems << Compare(o, found, false);
      }
      problems = missing + problems;
      if (!problems.isEmpty())
        throw CatalogueError(("Файл " + shown +
                              " не является каталогом сверл: " + problems.mid(0, 5).join("; ") +
                              (problems.size() > 5 ? " и другое" : "") + ". Файл не изменён.")
                                 .toStdString());
      // A catalogue: bring it to write-ahead logging and add the view's
      // triggers if it lacks them; a read-only file stays as it is.
      if (!readOnly_) {
        QSqlQuery(db).exec("PRAGMA journal_mode=WAL");
        QSqlQuery(db).exec(schema::SqliteCountIndex());
      }
      QSqlQuery tr(db);
      if (tr.exec("SELECT count(*) FROM sqlite_master WHERE type = 'trigger' AND tbl_name = "
                  "'Запрос1'") &&
          tr.next() && tr.value(0).toInt() < 2 && !readOnly_) {
        tr.finish();
        for (const QString& sql : schema::SqliteTriggerStatements(true)) QSqlQuery(db).exec(sql);
      }
    }
  } catch (const SqlFailure& f) {
    fail(f.error, created_ ? "создать каталог" : "открыть каталог");
  }
  // Only a catalogue keeps its log files: a file refused is left as it was.
  if (!readOnly_) KeepLogFiles(db);
  // Told once: the list refill reconnects, and the catalogue is no newer then.
  if (created_ && !announced_) {
    announced_ = true;
    std::fprintf(stderr, "%s\n", ("Создан новый каталог сверл " + shown).toUtf8().constData());
  }
}

void Catalogue::openPostgres(QSqlDatabase& db) {
  const QUrl url(where_, QUrl::StrictMode);
  const QString dbName = url.path().mid(1);
  if (!url.isValid() || url.host().isEmpty() || dbName.isEmpty() || dbName.contains('/'))
    throw CatalogueError(("Адрес каталога " + Quote(displayName()) +
                          " не понят; нужен вид postgresql://ПОЛЬЗОВАТЕЛЬ@СЕРВЕР:ПОРТ/БАЗА")
                             .toStdString());
  db.setHostName(url.host());
  db.setPort(url.port(5432));
  db.setDatabaseName(dbName);
  db.setUserName(url.userName());
  const QString password = !options_.password.isEmpty() ? options_.password : url.password();
  db.setPassword(password);  // empty: libpq looks in PGPASSWORD and the password file
  db.setConnectOptions("connect_timeout=10");
  if (!db.open()) fail(db.lastError(), "подключиться к каталогу");
  try {
    Exec(db, "SET client_min_messages TO warning");
    auto existing = [&] {
      QSqlQuery t = Prepare(db,
                            "SELECT table_name, table_type FROM information_schema.tables "
                            "WHERE table_schema = current_schema() AND table_name IN (?, ?, ?)");
      for (const schema::Object& o : schema::Objects()) t.addBindValue(o.name);
      Run(t);
      QMap<QString, QString> m;
      while (t.next()) m[t.value(0).toString()] = t.value(1).toString();
      return m;
    };
    QMap<QString, QString> have = existing();
    if (have.isEmpty()) {
      // A database with none of the catalogue: create it, once, whoever
      // else connects at the same moment.
      Exec(db, "BEGIN");
      try {
        Exec(db, "SELECT pg_advisory_xact_lock(73550001)");
        have = existing();
        if (have.isEmpty()) {
          for (const QString& sql : schema::PostgresStatements()) Exec(db, sql);
          created_ = true;
        }
        Exec(db, "COMMIT");
      } catch (...) {
        QSqlQuery(db).exec("ROLLBACK");
        throw;
      }
    }
    if (!created_) {
      QStringList missing, problems;
      for (const schema::Object& o : schema::Objects()) {
        if (!have.contains(o.name)) {
          missing << (o.isView ? "нет представления " : "нет таблицы ") + Quote(o.name);
          continue;
        }
        if ((have[o.name] == "VIEW") != o.isView) {
          missing << Quote(o.name) + (o.isView ? " не представление" : " не таблица");
          continue;
        }
        QSqlQuery c = Prepare(db,
                              "SELECT column_name, data_type, is_identity, column_default "
                              "FROM information_schema.columns WHERE table_schema = "
                              "current_schema() AND table_name = ?");
        c.addBindValue(o.name);
        Run(c);
        std::vector<FoundColumn> found;
        while (c.next())
          found.push_back(
              {c.value(0).toString(), c.value(1).toString(),
               c.value(2).toString() == "YES" || c.value(3).toString().startsWith("nextval")});
        problems << Compare(o, found, true);
      }
      problems = missing + problems;
      if (!problems.isEmpty())
        throw CatalogueError(("База " + Quote(displayName()) +
                              " не является каталогом сверл: " + problems.mid(0, 5).join("; ") +
                              (problems.size() > 5 ? " и другое" : "") + ". База не изменена.")
                                 .toStdString());
      QSqlQuery tr(db);
      if (tr.exec("SELECT count(*) FROM pg_trigger t JOIN pg_class c ON c.oid = t.tgrelid "
                  "WHERE c.relname = 'Запрос1' AND c.relnamespace = "
                  "to_regnamespace(current_schema())") &&
          tr.next() && tr.value(0).toInt() < 2) {
        tr.finish();
        if (QSqlQuery(db).exec("BEGIN")) {
          bool ok = true;
          for (const QString& sql : schema::PostgresTriggerStatements())
            ok = ok && QSqlQuery(db).exec(sql);
          QSqlQuery(db).exec(ok ? "COMMIT" : "ROLLBACK");
        }
      }
    }
  } catch (const SqlFailure& f) {
    fail(f.error, created_ ? "создать каталог" : "подключиться к каталогу");
  }
  if (created_ && !announced_) {
    announced_ = true;
    std::fprintf(
        stderr, "%s\n",
        ("Создан новый каталог сверл в базе " + Quote(displayName())).toUtf8().constData());
  }
}

QString Catalogue::readOnlyCause() const {
  if (!MayWrite(where_)) return "У вас нет права записи на файл каталога.";
  const QString files = UnwritableLogFiles(where_);
  if (!files.isEmpty()) return files;
  if (!MayWriteFolder(where_))
    return "У вас нет права записи в папку каталога " +
           Quote(QDir::toNativeSeparators(FolderOf(where_))) + ".";
  return "Проверьте права на файл и его папку.";
}

QString Catalogue::describeError(const QSqlError& e, const QString& doing) const {
  const QString shown = Quote(displayName());
  const QString text = e.databaseText().isEmpty() ? e.driverText() : e.databaseText();
  if (!postgres_) {
    switch (NativeCode(e) & 0xff) {
      case 5:
      case 6:
        return "Каталог " + shown + " занят другим пользователем дольше " +
               QString::number(options_.busyTimeoutMs / 1000.0) + " с; не удалось " + doing +
               ". Повторите позже.";
      case 8:
        return "Каталог " + shown + " открыт только для чтения: не удалось " + doing + ". " +
               readOnlyCause();
      case 11:
      case 26:
        return "Файл каталога " + shown + " повреждён или не является каталогом: не удалось " +
               doing + ". Восстановите его из резервной копии.";
      case 13:
        return "Нет места на диске для каталога " + shown + ": не удалось " + doing + ".";
      case 14:
        return "Не удаётся открыть или создать файл каталога " + shown +
               ": проверьте путь и права на папку.";
      default:
        break;
    }
    if (SqliteBusy(e)) return "Каталог " + shown + " занят другим пользователем; повторите позже.";
    return "Не удалось " + doing + " " + shown + ": " + text;
  }
  if (!connection().isOpen() || e.type() == QSqlError::ConnectionError) {
    const QString t = text.trimmed();
    if (t.contains("password") || t.contains("парол"))
      return "Сервер каталога " + shown +
             " не принял пользователя или пароль. Проверьте имя пользователя в адресе "
             "и пароль (его спрашивает программа; он же берётся из PGPASSWORD или "
             "из файла паролей PostgreSQL).";
    if (t.contains("does not exist") || t.contains("не существует"))
      return "На сервере нет базы данных или пользователя из адреса " + shown + ". " + t;
    return "Нет связи с сервером каталога " + shown + ": не удалось " + doing + ". " + t;
  }
  return "Не удалось " + doing + " " + shown + ": " + text.trimmed();
}

void Catalogue::fail(const QSqlError& e, const QString& doing) {
  if (postgres_ && (!connection().isOpen() || e.type() == QSqlError::ConnectionError)) broken_ = true;
  throw CatalogueError(describeError(e, doing).toStdString());
}

namespace {

// Runs `op` against the catalogue; on SQLite repeats it while another writer
// holds the file, until the busy timeout.
template <class Op>
auto WithRetry(bool postgres, int timeoutMs, Op op) {
  const QDeadlineTimer deadline(timeoutMs);
  for (;;) {
    try {
      return op();
    } catch (const SqlFailure& f) {
      if (postgres || !SqliteBusy(f.error) || deadline.hasExpired()) throw;
      QThread::msleep(5);
    }
  }
}

// Takes the SQLite file's write lock. While another designer holds it, asks
// again every fraction of a millisecond rather than in SQLite's own growing
// steps: a design holds the lock for well under a millisecond.
void BeginWriting(QSqlDatabase& db, const QDeadlineTimer& deadline, int busyTimeoutMs) {
  const QString restore = QStringLiteral("PRAGMA busy_timeout = %1").arg(busyTimeoutMs);
  static thread_local std::minstd_rand jitter(std::random_device{}());
  Exec(db, "PRAGMA busy_timeout = 0");
  for (;;) {
    QSqlQuery q(db);
    if (q.exec("BEGIN IMMEDIATE")) break;
    if (!SqliteBusy(q.lastError()) || deadline.hasExpired()) {
      const QSqlError e = q.lastError();
      Exec(db, restore);
      throw SqlFailure{e};
    }
    QThread::usleep(100 + jitter() % 400);
  }
  Exec(db, restore);
}

// Whether a PostgreSQL connection still answers.
bool Alive(QSqlDatabase& db) {
  if (!db.isOpen()) return false;
  QSqlQuery q(db);
  return q.exec("SELECT 1");
}

}  // namespace

void Catalogue::read(const QString& doing, const std::function<void(QSqlDatabase&)>& op) {
  const Session session(*this);
  for (int attempt = 0;; ++attempt) {
    QSqlDatabase db = connection();
    try {
      WithRetry(postgres_, options_.busyTimeoutMs, [&] {
        op(db);
        return 0;
      });
      return;
    } catch (const SqlFailure& f) {
      if (postgres_ && !Alive(db)) {
        // A read can simply be repeated on a new connection (the server
        // restarted since the last operation).
        if (attempt == 0) {
          reconnect();
          continue;
        }
        broken_ = true;
      }
      fail(f.error, doing);
    }
  }
}

std::vector<DrillListEntry> Catalogue::drillList() {
  std::vector<DrillListEntry> list;
  read("прочитать список сверл", [&](QSqlDatabase& db) {
    list.clear();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // The entry text is joined by the database: one value a row to carry.
    if (!q.exec("SELECT COALESCE(\"обозначение_детали\", '') || '  ' || "
                "COALESCE(\"наименование_детали\", ''), CAST(id AS varchar(20)) "
                "FROM \"Детали\" ORDER BY \"ключ\""))
      throw SqlFailure{q.lastError()};
    while (q.next()) list.push_back({q.value(1).toString(), q.value(0).toString()});
  });
  return list;
}

std::array<QString, 14> Catalogue::sizeTexts(int id) {
  std::array<QString, 14> texts;
  read("прочитать размеры сверла", [&](QSqlDatabase& db) {
    QSqlQuery q = Prepare(db, schema::SelectSizesById());
    q.setForwardOnly(true);
    q.addBindValue(id);
    Run(q);
    if (q.next())
      for (int i = 0; i < 14; ++i) texts[i] = SizeText(q.value(i));
  });
  return texts;
}

DesignedDrill Catalogue::appendDrill(const Sizes& sizes) {
  const Session session(*this);
  if (readOnly_)
    throw CatalogueError(("Каталог " + Quote(where_) +
                          " открыт только для чтения: новое сверло не сохранено. " +
                          readOnlyCause())
                             .toStdString());
  QSqlDatabase db = connection();
  bool committing = false;
  bool reconnected = false;
  const QDeadlineTimer deadline(options_.busyTimeoutMs);
  for (;;) {
    bool begun = false;
    try {
      if (postgres_)
        Exec(db, "BEGIN");
      else
        BeginWriting(db, deadline, options_.busyTimeoutMs);
      begun = true;
      QSqlQuery ins = Prepare(db, schema::InsertSizes(postgres_));
      for (int n = 1; n <= 14; ++n) ins.addBindValue(sizes.at(n));
      Run(ins);
      if (!ins.next()) throw SqlFailure{ins.lastError()};
      const int id = ins.value(0).toInt();
      ins.finish();
      QSqlQuery cnt = Exec(db, "SELECT count(*) FROM \"Размеры\"");
      cnt.next();
      const long long rowCount = cnt.value(0).toLongLong();
      cnt.finish();
      const NewPartsRow row = MakeNewPartsRow(rowCount, id);
      QSqlQuery parts = Prepare(db, schema::InsertParts());
      parts.addBindValue(row.код_детали);
      parts.addBindValue(QString::fromStdString(row.наименование_детали));
      parts.addBindValue(QString::fromStdString(row.обозначение_детали));
      parts.addBindValue(QString::fromStdString(row.масса_детали));
      parts.addBindValue(QString::fromStdString(row.код_материала));
      parts.addBindValue(QString::fromStdString(row.наименование_и_марка_материала));
      parts.addBindValue(row.№_чертежа);
      parts.addBindValue(row.id);
      Run(parts);
      parts.finish();
      committing = true;
      Exec(db, "COMMIT");
      return DesignedDrill{id, rowCount, QString::fromStdString(row.обозначение_детали)};
    } catch (const SqlFailure& f) {
      if (begun) QSqlQuery(db).exec("ROLLBACK");
      if (!postgres_) {
        if (SqliteBusy(f.error) && !deadline.hasExpired()) {
          committing = false;
          QThread::msleep(5);
          continue;
        }
        fail(f.error, "сохранить новое сверло");
      }
      if (!Alive(db)) {
        // Nothing was sent yet: a stale connection (the server restarted
        // since the last operation) is opened again and the design repeated.
        if (!begun && !reconnected) {
          reconnected = true;
          try {
            reconnect();
          } catch (const CatalogueError&) {
            broken_ = true;
            throw;
          }
          db = connection();
          continue;
        }
        broken_ = true;
        throw CatalogueError(
            ("Связь с сервером каталога " + Quote(displayName()) + " прервалась: " +
             (committing ? QString("сохранено ли новое сверло, неизвестно — проверьте список "
                                   "сверл (сверло либо сохранено целиком, либо не сохранено)")
                         : QString("новое сверло не сохранено")) +
             ". " + f.error.databaseText().trimmed())
                .toStdString());
      }
      fail(f.error, "сохранить новое сверло");
    }
  }
}

namespace {

// Reads drill `id` through the prepared statements of its sizes row and its
// parts row; a missing row or an empty value is a CatalogueError naming it.
DrillForDrawing ReadDrillForDrawing(QSqlQuery& q, QSqlQuery& p, int id) {
  const QString drill = "Сверло id=" + QString::number(id) + ": ";
  DrillForDrawing d;
  q.bindValue(0, id);
  Run(q);
  if (!q.next())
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
  if (!p.next())
    throw CatalogueError((drill + "нет его строки в таблице «Детали»").toStdString());
  std::string* fields[5] = {&d.texts.обозначение_детали, &d.texts.наименование_детали,
                            &d.texts.наименование_и_марка_материала, &d.texts.код_материала,
                            &d.texts.масса_детали};
  for (int i = 0; i < 5; ++i) {
    const QVariant v = p.value(i);
    if (v.isNull())
      throw CatalogueError(
          (drill + "в таблице «Детали» не задано поле " + Quote(schema::kPartTextColumns[i]))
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
    q.setForwardOnly(true);
    QSqlQuery p = Prepare(db, schema::SelectPartTextsById(postgres_));
    p.setForwardOnly(true);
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
    q.setForwardOnly(true);
    QSqlQuery p = Prepare(db, schema::SelectPartTextsById(postgres_));
    p.setForwardOnly(true);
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
  read("прочитать каталог", [&](QSqlDatabase& db) {
    QSqlQuery q = Exec(db,
                       "SELECT (SELECT count(*) FROM (SELECT 1 FROM \"Размеры\" LIMIT 1) a) + "
                       "(SELECT count(*) FROM (SELECT 1 FROM \"Детали\" LIMIT 1) b)");
    q.next();
    empty = q.value(0).toInt() == 0;
  });
  return empty;
}

void Catalogue::syncIdentities() {
  if (!postgres_) return;  // SQLite's AUTOINCREMENT follows explicit values itself
  const Session session(*this);
  QSqlDatabase db = connection();
  try {
    Exec(db,
         "SELECT setval(pg_get_serial_sequence('\"Размеры\"', 'id'), "
         "COALESCE((SELECT max(id) FROM \"Размеры\"), 0) + 1, false)");
    Exec(db,
         "SELECT setval(pg_get_serial_sequence('\"Детали\"', 'ключ'), "
         "COALESCE((SELECT max(\"ключ\") FROM \"Детали\"), 0) + 1, false)");
  } catch (const SqlFailure& f) {
    fail(f.error, "обновить счётчики каталога");
  }
}

}  // namespace virdal
