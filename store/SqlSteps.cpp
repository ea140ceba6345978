#include "store/SqlSteps.h"

namespace virdal {

QSqlQuery Exec(QSqlDatabase& db, const QString& sql) {
  QSqlQuery q(db);
  q.setForwardOnly(true);
  if (!q.exec(sql)) throw SqlFailure{q.lastError()};
  return q;
}

QSqlQuery Run(QSqlDatabase& db, const QString& sql, const QVariantList& binds) {
  QSqlQuery q = Prepare(db, sql);
  for (const QVariant& b : binds) q.addBindValue(b);
  if (!q.exec()) throw SqlFailure{q.lastError()};
  return q;
}

QSqlQuery Prepare(QSqlDatabase& db, const QString& sql) {
  QSqlQuery q(db);
  q.setForwardOnly(true);
  if (!q.prepare(sql)) throw SqlFailure{q.lastError()};
  return q;
}

void Run(QSqlQuery& q) {
  if (!q.exec()) throw SqlFailure{q.lastError()};
}

bool Next(QSqlQuery& q) {
  if (q.next()) return true;
  if (q.lastError().isValid()) throw SqlFailure{q.lastError()};
  return false;
}

QVariant Single(QSqlDatabase& db, const QString& sql, const QVariantList& binds) {
  QSqlQuery q = binds.isEmpty() ? Exec(db, sql) : Run(db, sql, binds);
  if (!Next(q))
    throw SqlFailure{QSqlError(QStringLiteral("нет строки в ответе базы данных"), sql,
                               QSqlError::StatementError)};
  return q.value(0);
}

QString Quote(const QString& text) { return QStringLiteral("«") + text + QStringLiteral("»"); }

}  // namespace virdal
