#pragma once
// The private PostgreSQL server that the test set-up starts on 127.0.0.1
// (tests/store/pg-server.sh; its folder in VIRDAL_TEST_PG_STATE): its
// address and password, new databases on it, and plain connections to them.

#include <QCoreApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QUrl>

#include <atomic>
#include <functional>
#include <stdexcept>

namespace virdal::test {

class PgServer {
 public:
  // The server whose state files are in `folder` (url, password); not ok()
  // when there are none.
  static PgServer InFolder(const QString& folder) {
    return PgServer(ReadLine(folder + "/url"), ReadLine(folder + "/password"));
  }
  // The server the test set-up shared (VIRDAL_TEST_PG_STATE).
  static PgServer Shared() {
    const QString state = qEnvironmentVariable("VIRDAL_TEST_PG_STATE");
    return state.isEmpty() ? PgServer({}, {}) : InFolder(state);
  }

  bool ok() const { return !url_.isEmpty(); }

  // Sets PGPASSWORD for this process and the programs it starts, where
  // libpq looks for a password; empty: unsets it.
  static void SetPasswordVariable(const QByteArray& password) {
    if (password.isEmpty())
      qunsetenv("PGPASSWORD");
    else
      qputenv("PGPASSWORD", password);
  }
  // postgresql://postgres@127.0.0.1:PORT/postgres
  const QString& url() const { return url_; }
  const QString& password() const { return password_; }

  // The address of database `name` on the server (without the password).
  QString databaseUrl(const QString& name) const {
    QUrl u(url_);
    u.setPath("/" + name);
    return u.toString();
  }

  // A new, empty database; its address. `name` is dropped first when given;
  // without it the name is unique to this process and call.
  QString freshDatabase(const QString& name = {}) const {
    static std::atomic<int> n{0};
    const QString db = name.isEmpty()
                           ? QString("virdal_t%1_%2").arg(QCoreApplication::applicationPid()).arg(n++)
                           : name;
    onDatabase("postgres", [&](QSqlDatabase& admin) {
      if (!name.isEmpty()) Exec(admin, "DROP DATABASE IF EXISTS " + db);
      Exec(admin, "CREATE DATABASE " + db);
    });
    return databaseUrl(db);
  }

  // Runs `fn` on a plain connection of its own to database `name`.
  void onDatabase(const QString& name, const std::function<void(QSqlDatabase&)>& fn) const {
    static std::atomic<int> n{0};
    const QString conn = QString("raw-%1-%2").arg(name).arg(n++);
    {
      QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", conn);
      const QUrl u(url_);
      db.setHostName(u.host());
      db.setPort(u.port());
      db.setUserName(u.userName());
      db.setPassword(password_);
      db.setDatabaseName(name);
      if (!db.open()) throw std::runtime_error(db.lastError().text().toStdString());
      fn(db);
      db.close();
    }
    QSqlDatabase::removeDatabase(conn);
  }

 private:
  PgServer(QString url, QString password) : url_(std::move(url)), password_(std::move(password)) {}

  static QString ReadLine(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readLine()).trimmed();
  }
  static void Exec(QSqlDatabase& db, const QString& sql) {
    QSqlQuery q(db);
    if (!q.exec(sql))
      throw std::runtime_error((sql + ": " + q.lastError().text()).toStdString());
  }

  QString url_, password_;
};

}  // namespace virdal::test
