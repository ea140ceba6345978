#pragma once
// Shared pieces of the catalogue tests: raw SQL on a file, and running
// virdal-cli.

#include "tests/support/CliRun.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>
#include <functional>

namespace storetest {

// Runs `fn` on a connection of its own to the SQLite file `path`.
inline void WithSqlite(const QString& path, const std::function<void(QSqlDatabase&)>& fn) {
  const QString name = "raw-" + path;
  {
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name);
    db.setDatabaseName(path);
    db.open();
    fn(db);
    db.close();
  }
  QSqlDatabase::removeDatabase(name);
}

// Executes one statement; returns the first column of the first row.
inline QVariant Sql(QSqlDatabase& db, const QString& sql, const QVariantList& binds = {}) {
  QSqlQuery q(db);
  bool ok = false;
  if (binds.isEmpty()) {
    ok = q.exec(sql);
  } else {
    q.prepare(sql);
    for (const QVariant& b : binds) q.addBindValue(b);
    ok = q.exec();
  }
  if (!ok)
    throw std::runtime_error(q.lastError().text().toStdString() + " in " + sql.toStdString());
  return q.next() ? q.value(0) : QVariant();
}

// Makes the catalogue of `db` one made before it kept the row count of
// Размеры: no counter table, no triggers keeping it.
inline void ForgetRowCount(QSqlDatabase& db, bool postgres) {
  for (const char* t : {"Размеры_счёт_вставка", "Размеры_счёт_удаление", "Размеры_счёт_очистка"})
    Sql(db, QString("DROP TRIGGER IF EXISTS \"%1\"").arg(t) + (postgres ? " ON \"Размеры\"" : ""));
  for (const char* t : {"Детали_счёт_вставка", "Детали_счёт_удаление", "Детали_счёт_очистка"})
    Sql(db, QString("DROP TRIGGER IF EXISTS \"%1\"").arg(t) + (postgres ? " ON \"Детали\"" : ""));
  Sql(db, "DROP TABLE \"Счётчики\"");
  if (postgres) Sql(db, "DROP FUNCTION \"Размеры_счёт\"()");
  if (postgres) Sql(db, "DROP FUNCTION \"Детали_счёт\"()");
}

using virdal::test::CliResult;
using virdal::test::RunCli;

}  // namespace storetest
