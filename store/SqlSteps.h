#pragma once
// The steps every statement of the catalogue goes through, each one checked:
// a statement that fails becomes an SqlFailure, carried up to the job that
// knows what it was doing and words it for the user.

#include <QSqlDatabase>
#include <QSqlError>
#include <QSet>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>

namespace virdal {

struct SqlFailure {
  QSqlError error;
};

// Runs `sql` as it stands (no values to bind); forward-only.
QSqlQuery Exec(QSqlDatabase& db, const QString& sql);
// Prepares `sql`, binds `binds` in order and runs it; forward-only.
QSqlQuery Run(QSqlDatabase& db, const QString& sql, const QVariantList& binds = {});
// Prepares `sql` to be run many times with values bound to it; forward-only.
QSqlQuery Prepare(QSqlDatabase& db, const QString& sql);
// Runs a prepared statement with the values bound to it.
void Run(QSqlQuery& q);
// The next row; false at the end. A row that cannot be read is an SqlFailure,
// not the end.
bool Next(QSqlQuery& q);
// The first value of the first row of `sql` (a statement that must give one).
QVariant Single(QSqlDatabase& db, const QString& sql, const QVariantList& binds = {});

// Inside a write transaction: the first number from `from` on (at least 1)
// whose designation (DesignationFor) and drawing number no parts row holds,
// nor `alsoTexts` / `alsoNumbers` (rows about to be written).
long long FreeNumber(QSqlDatabase& db, long long from, const QSet<QString>& alsoTexts,
                     const QSet<long long>& alsoNumbers);

// «text», the way every message quotes a name.
QString Quote(const QString& text);

}  // namespace virdal
