#include "store/PostgresCatalogue.h"

#include <QDeadlineTimer>
#include <QSqlDriver>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QThread>
#include <QUrl>
#include <QUrlQuery>
#include <QVariant>

#include <algorithm>
#include <iterator>
#include <vector>

#include "store/CatalogueSchema.h"
#include "store/PqModule.h"
#include "store/SqlSteps.h"

namespace virdal {

namespace {

// The catalogue's types of PostgreSQL's data types.
std::optional<schema::ColumnType> TypeOf(const QString& dataType) {
  if (dataType == "integer" || dataType == "bigint" || dataType == "smallint")
    return schema::ColumnType::Integer;
  if (dataType == "double precision" || dataType == "real") return schema::ColumnType::Double;
  if (dataType == "character varying" || dataType == "text" || dataType == "character")
    return schema::ColumnType::Text50;
  return std::nullopt;
}

// SQLSTATE lock_not_available: a row lock was not had within lock_timeout.
constexpr const char* kLockNotAvailable = "55P03";

// The lock a database's first connection holds while it creates the schema.
constexpr const char* kCreationLock = "SELECT pg_advisory_xact_lock(73550001)";

// SQLSTATEs of a refused connection: invalid_password (the password given
// was wrong, or the user does not exist) and invalid_catalog_name (no such
// database).
constexpr const char* kInvalidPassword = "28P01";
constexpr const char* kNoSuchDatabase = "3D000";

// SQLSTATE insufficient_privilege: a user who may not make tables or triggers.
constexpr const char* kInsufficientPrivilege = "42501";

// The lock of a transaction that adds the row count to a catalogue.
constexpr const char* kRowCountLock = "SELECT pg_advisory_xact_lock(73550002)";

constexpr int kConnectTimeoutSeconds = 10;

// The parameters of a connection, as Qt's driver and libpq both take them.
struct Connection {
  QString host;
  int port = 5432;
  QString database;
  QString user;
  QString password;  // empty: libpq's usual places
  // Connection parameters of the address's query (sslmode=require, …).
  std::vector<std::pair<QByteArray, QByteArray>> parameters;
};

// The parameters an address may carry after "?": those of TLS, so that an
// office can ask for an encrypted, verified connection in the address itself.
// Any other is refused rather than silently left out.
constexpr const char* kAddressParameters[] = {"sslmode", "sslrootcert", "sslcert", "sslkey", "sslcrl"};
constexpr const char* kSslModes[] = {"disable", "allow", "prefer", "require", "verify-ca", "verify-full"};

// What the server said to a connection that failed, in the client library's
// own terms: whether it asked for a password that none of the usual places
// gave, and the SQLSTATE of its refusal (empty when it gave none). Qt's
// driver keeps nothing of a failed connection, so the server is asked again
// with the same parameters, with libpq reporting errors by their SQLSTATE
// (through the module virdal-pq; without it, nothing is known).
struct Refusal {
  bool needsPassword = false;
  QString sqlState;
};

Refusal AskServer(const Connection& c) {
  const pq::EntryPoints* module = pq::Module();
  if (!module) return {};
  const QByteArray host = c.host.toUtf8(), port = QByteArray::number(c.port),
                   database = c.database.toUtf8(), user = c.user.toUtf8(),
                   password = c.password.toUtf8(),
                   timeout = QByteArray::number(kConnectTimeoutSeconds);
  std::vector<const char*> keys = {"host", "port", "dbname", "user", "connect_timeout"};
  std::vector<const char*> values = {host.constData(), port.constData(), database.constData(),
                                     user.constData(), timeout.constData()};
  if (!password.isEmpty()) {
    keys.push_back("password");
    values.push_back(password.constData());
  }
  for (const auto& [key, value] : c.parameters) {
    keys.push_back(key.constData());
    values.push_back(value.constData());
  }
  keys.push_back(nullptr);
  values.push_back(nullptr);
  Refusal refusal;
  char message[2048];
  module->askServer(keys.data(), values.data(), kConnectTimeoutSeconds * 1000 + 1000, &refusal.needsPassword,
                    message, sizeof message);
  static const QRegularExpression state(QStringLiteral(":  ([0-9A-Z]{5})\\n"));
  const QRegularExpressionMatch m = state.match(QString::fromUtf8(message));
  if (m.hasMatch()) refusal.sqlState = m.captured(1);
  return refusal;
}

// What the server or libpq said of a failure, on one line: libpq breaks its
// own texts into lines, and Qt's driver adds the SQLSTATE in parentheses,
// empty when there is none.
QString ServerText(const QSqlError& e) {
  QString text = (e.databaseText().isEmpty() ? e.driverText() : e.databaseText()).simplified();
  if (text.endsWith("()")) text.chop(2);
  return text.trimmed();
}

// The failure of a connection the server refused, by what it said; `shown`
// is the catalogue's address in messages.
[[noreturn]] void RefuseConnection(const QString& shown, const QSqlError& e,
                                   const Refusal& refusal) {
  const QString text =
      ServerText(e);
  if (refusal.needsPassword)
    throw CatalogueError(("Сервер каталога " + shown +
                          " требует пароль, а его не дали ни адрес, ни PGPASSWORD, ни файл "
                          "паролей PostgreSQL (в окнах программы его спрашивает программа).")
                             .toStdString(),
                         CatalogueError::Reason::PasswordNeeded);
  if (refusal.sqlState == kInvalidPassword)
    throw CatalogueError(("Сервер каталога " + shown +
                          " не принял пользователя или пароль. Проверьте имя пользователя в "
                          "адресе и пароль (его спрашивает программа; он же берётся из "
                          "PGPASSWORD или из файла паролей PostgreSQL).")
                             .toStdString(),
                         CatalogueError::Reason::PasswordRefused);
  if (refusal.sqlState == kNoSuchDatabase)
    throw CatalogueError(
        ("На сервере нет базы данных или пользователя из адреса " + shown + ". " + text)
            .toStdString());
  throw CatalogueError(("Нет связи с сервером каталога " + shown +
                        ": не удалось подключиться к каталогу. " + text)
                           .toStdString());
}

// The server's notices and warnings (a restart told to a connection that was
// idle, "there is no transaction in progress" …) are the server's words, in
// English: libpq would print them on standard error, where only the
// program's own messages belong. They are dropped; with VIRDAL_DEBUG set
// they are printed as before.
//
// libpq's connection under Qt's (Qt's driver is built against the system's
// libpq, the library the module links too). Qt names its type by the
// struct under libpq's typedef.
void* Handle(QSqlDatabase& db) {
  const QVariant handle = db.driver()->handle();
  if (!handle.isValid() || (qstrcmp(handle.typeName(), "pg_conn*") != 0 &&
                            qstrcmp(handle.typeName(), "PGconn*") != 0))
    return nullptr;
  return *static_cast<void* const*>(handle.constData());
}

}  // namespace

PostgresCatalogue::PostgresCatalogue(const QString& where, const CatalogueOptions& options)
    : Catalogue(where, options, QStringLiteral("QPSQL")) {}

QString PostgresCatalogue::displayName() const {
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

void PostgresCatalogue::open(QSqlDatabase& db, bool check) {
  const QUrl url(where_, QUrl::StrictMode);
  const QString dbName = url.path().mid(1);
  if (!url.isValid() || url.host().isEmpty() || dbName.isEmpty() || dbName.contains('/'))
    throw CatalogueError(("Адрес каталога " + Quote(displayName()) +
                          " не понят; нужен вид postgresql://ПОЛЬЗОВАТЕЛЬ@СЕРВЕР:ПОРТ/БАЗА")
                             .toStdString());
  Connection c;
  c.host = url.host();
  c.port = url.port(5432);
  c.database = dbName;
  c.user = url.userName();
  c.password = !options_.password.isEmpty() ? options_.password : url.password();
  db.setHostName(c.host);
  db.setPort(c.port);
  db.setDatabaseName(c.database);
  db.setUserName(c.user);
  db.setPassword(c.password);  // empty: libpq looks in PGPASSWORD and the password file
  QStringList options{QStringLiteral("connect_timeout=%1").arg(kConnectTimeoutSeconds)};
  for (const auto& [key, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded)) {
    const auto known = [&](const auto& names) {
      return std::any_of(std::begin(names), std::end(names), [&](const char* n) { return key == QLatin1String(n); });
    };
    if (!known(kAddressParameters))
      throw CatalogueError(("Параметр «" + key + "» в адресе каталога " + Quote(displayName()) +
                            " не поддерживается; допустимы sslmode, sslrootcert, sslcert, sslkey, sslcrl")
                               .toStdString());
    const bool badMode = key == QLatin1String("sslmode") &&
                         std::none_of(std::begin(kSslModes), std::end(kSslModes),
                                      [&](const char* m) { return value == QLatin1String(m); });
    // Qt's driver joins its options with blanks and turns ";" into one: a
    // value is quoted for libpq, and one with ";" or a control character is
    // refused, so that no value can add a parameter of its own.
    const bool badChar = value.isEmpty() || std::any_of(value.begin(), value.end(), [](QChar ch) {
                           return ch == ';' || ch.category() == QChar::Other_Control;
                         });
    if (badMode || badChar)
      throw CatalogueError(("Значение «" + value + "» параметра " + key + " в адресе каталога " +
                            Quote(displayName()) + " недопустимо")
                               .toStdString());
    QString quoted = value;
    quoted.replace('\\', QStringLiteral("\\\\")).replace('\'', QStringLiteral("\\'"));
    options << key + QStringLiteral("='") + quoted + '\'';
    c.parameters.emplace_back(key.toUtf8(), value.toUtf8());
  }
  db.setConnectOptions(options.join(';'));
  if (!db.open()) RefuseConnection(Quote(displayName()), db.lastError(), AskServer(c));
  if (const pq::EntryPoints* module = pq::Module()) {
    static const bool debug = !qEnvironmentVariableIsEmpty("VIRDAL_DEBUG");
    module->quietNotices(Handle(db), debug);
  }
  try {
    Exec(db, "SET client_min_messages TO warning");
  } catch (const SqlFailure& f) {
    fail(f.error, "подключиться к каталогу");
  }
  if (check) checkSchema(db);
  if (created_)
    tell(CatalogueNotice::Kind::Created,
         "Создан новый каталог сверл в базе " + Quote(displayName()));
}

void PostgresCatalogue::checkSchema(QSqlDatabase& db) {
  try {
    const auto existing = [&] {
      QVariantList names;
      for (const schema::Object& o : schema::Objects()) names << o.name;
      QSqlQuery t = Run(db,
                        "SELECT table_name, table_type FROM information_schema.tables "
                        "WHERE table_schema = current_schema() AND table_name IN (?, ?, ?)",
                        names);
      std::map<QString, QString> m;
      while (Next(t)) m[t.value(0).toString()] = t.value(1).toString();
      return m;
    };
    std::map<QString, QString> have = existing();
    if (have.empty()) {
      // A database with none of the catalogue: create it, once, whoever
      // else connects at the same moment.
      Exec(db, "BEGIN");
      try {
        Exec(db, kCreationLock);
        have = existing();
        if (have.empty()) {
          for (const QString& sql : schema::PostgresStatements()) Exec(db, sql);
          created_ = true;
        }
        Exec(db, "COMMIT");
      } catch (...) {
        rollBack(db);
        throw;
      }
    }
    if (created_) return;
    std::map<QString, schema::FoundObject> found;
    for (const auto& [name, type] : have) {
      schema::FoundObject object;
      object.isView = type == "VIEW";
      QSqlQuery c = Run(db,
                        "SELECT column_name, data_type, is_identity, column_default "
                        "FROM information_schema.columns WHERE table_schema = "
                        "current_schema() AND table_name = ?",
                        {name});
      while (Next(c)) {
        const QString dataType = c.value(1).toString();
        object.columns.push_back(
            {c.value(0).toString(), dataType, TypeOf(dataType),
             c.value(2).toString() == "YES" || c.value(3).toString().startsWith("nextval")});
      }
      found.emplace(name, std::move(object));
    }
    schema::CheckObjects(found, "База " + Quote(displayName()), "База не изменена.");
    const int triggers = Single(db,
                                "SELECT count(*) FROM pg_trigger t JOIN pg_class c ON c.oid = "
                                "t.tgrelid WHERE c.relname = 'Запрос1' AND c.relnamespace = "
                                "to_regnamespace(current_schema())")
                             .toInt();
    if (triggers < 2) {
      // A repair the server refuses (a user without the right to create
      // functions, say) is rolled back and left for whoever may: the
      // catalogue can be read and designed into without the triggers, and an
      // edit of the table checks that the view carried it.
      bool repaired = false;
      try {
        Exec(db, "BEGIN");
        for (const QString& sql : schema::PostgresTriggerStatements()) Exec(db, sql);
        Exec(db, "COMMIT");
        repaired = true;
      } catch (const SqlFailure&) {
        rollBack(db);
        if (broken_) throw;
      }
      if (repaired) tellViewRepaired();
    }
    // The look-ups' and the find's indexes, added to a catalogue made before
    // them (a user who may not make them is told once, and served without).
    if (!options_.reader && indexesMissing(db)) {
      try {
        Exec(db, "BEGIN");
        keepIndexes(db);
        Exec(db, "COMMIT");
      } catch (const SqlFailure&) {
        rollBack(db);
        if (broken_ || !alive(db)) throw;
      }
    }
  } catch (const SqlFailure& f) {
    if (!alive(db)) broken_ = true;
    fail(f.error, created_ ? "создать каталог" : "подключиться к каталогу");
  }
}

void PostgresCatalogue::rollBack(QSqlDatabase& db) {
  // A connection that cannot end its transaction is not used again.
  QSqlQuery q(db);
  if (!q.exec("ROLLBACK")) broken_ = true;
}

bool PostgresCatalogue::alive(QSqlDatabase& db) {
  if (!db.isOpen()) return false;
  QSqlQuery q(db);
  return q.exec("SELECT 1");
}

void PostgresCatalogue::reopen() {
  try {
    reconnect();
  } catch (const CatalogueError&) {
    broken_ = true;
    throw;
  }
}

void PostgresCatalogue::read(const QString& doing,
                             const std::function<void(QSqlDatabase&)>& op) {
  const Session session(*this);
  for (int attempt = 0;; ++attempt) {
    QSqlDatabase db = connection();
    try {
      op(db);
      return;
    } catch (const SqlFailure& f) {
      if (!alive(db)) {
        // A read can simply be repeated on a new connection (the server
        // restarted since the last job).
        if (attempt == 0) {
          reopen();
          continue;
        }
        broken_ = true;
      }
      fail(f.error, doing);
    }
  }
}

void PostgresCatalogue::write(const WriteJob& job) {
  const Session session(*this);
  for (int attempt = 0;; ++attempt) {
    QSqlDatabase db = connection();
    bool begun = false;
    bool committing = false;
    try {
      Exec(db, "BEGIN");
      begun = true;
      // Rows another connection holds are waited for as long as a busy SQLite
      // file is, not for ever.
      Run(db, "SELECT set_config('lock_timeout', ?, true)",
          {QString::number(options_.busyTimeoutMs)});
      job.op(db);
      committing = true;
      Exec(db, "COMMIT");
      return;
    } catch (const SqlFailure& f) {
      if (begun) rollBack(db);
      if (!alive(db)) {
        // Nothing was sent yet: a stale connection (the server restarted
        // since the last job) is opened again and the job repeated.
        if (!begun && attempt == 0) {
          reopen();
          continue;
        }
        broken_ = true;
        const QString outcome = committing ? job.unknownOutcome : job.notDone;
        if (!outcome.isEmpty())
          throw CatalogueError(("Связь с сервером каталога " + Quote(displayName()) +
                                " прервалась: " + outcome + ". " +
                                ServerText(f.error))
                                   .toStdString());
        fail(f.error, job.doing);
      }
      if (f.error.nativeErrorCode() == kLockNotAvailable) {
        const QString waited = QString::number(options_.busyTimeoutMs / 1000.0) + " с";
        throw CatalogueError(
            (job.drillRows ? "Сверло сейчас изменяет другой пользователь (дольше " + waited +
                                 "): не удалось " + job.doing + ". Повторите позже."
                           : "Каталог " + Quote(displayName()) +
                                 " занят другим пользователем дольше " + waited +
                                 "; не удалось " + job.doing + ". Повторите позже.")
                .toStdString());
      }
      fail(f.error, job.doing);
    } catch (...) {
      if (begun) rollBack(db);
      throw;
    }
  }
}

void PostgresCatalogue::holdDrillRows(QSqlDatabase& db, qlonglong key) {
  // Both rows locked, so that no other writer can change them between the
  // check and the write.
  QSqlQuery parts = Run(db, "SELECT id FROM \"Детали\" WHERE \"ключ\" = ? FOR UPDATE", {key});
  if (!Next(parts)) return;
  const QVariant id = parts.value(0);
  parts.finish();
  if (!id.isNull()) Run(db, "SELECT id FROM \"Размеры\" WHERE id = ? FOR UPDATE", {id});
}

void PostgresCatalogue::setNextIds(QSqlDatabase& db, qint64 sizesAtLeast) {
  Run(db,
      "SELECT setval(pg_get_serial_sequence('\"Размеры\"', 'id'), "
      "GREATEST(COALESCE((SELECT max(id) FROM \"Размеры\"), 0), ?) + 1, false)",
      {sizesAtLeast});
  Exec(db,
       "SELECT setval(pg_get_serial_sequence('\"Детали\"', 'ключ'), "
       "COALESCE((SELECT max(\"ключ\") FROM \"Детали\"), 0) + 1, false)");
}

bool PostgresCatalogue::keepRowCount(QSqlDatabase& db) {
  const auto whole = [&] {
    return Single(db, schema::PostgresRowCountParts()).toInt() == schema::RowCountParts(true);
  };
  if (whole()) {
    Exec(db, schema::RestoreRowCount());
    return true;
  }
  // Added once, whoever else designs at the same moment; a user without the
  // right to add it designs as before, counting the table.
  Exec(db, "SAVEPOINT row_count");
  try {
    Exec(db, kRowCountLock);
    if (!whole())
      for (const QString& sql : schema::PostgresKeepRowCount()) Exec(db, sql);
    Exec(db, "RELEASE SAVEPOINT row_count");
    return true;
  } catch (const SqlFailure& f) {
    if (f.error.nativeErrorCode() != kInsufficientPrivilege) throw;
    Exec(db, "ROLLBACK TO SAVEPOINT row_count");
    return false;
  }
}

QString PostgresCatalogue::describe(const QSqlError& e, const QString& doing) const {
  const QString shown = Quote(displayName());
  const QString text =
      ServerText(e);
  if (!connection().isOpen() || e.type() == QSqlError::ConnectionError)
    return "Нет связи с сервером каталога " + shown + ": не удалось " + doing + ". " + text;
  return "Не удалось " + doing + " " + shown + ": " + text;
}

}  // namespace virdal
