#pragma once
// The catalogue in a PostgreSQL database, for a design office sharing one
// server: the connection stays open for the run and is opened again when the
// server dropped it.

#include "store/Catalogue.h"
#include "store/CatalogueSchema.h"

namespace virdal {

class PostgresCatalogue final : public Catalogue {
 public:
  // `where` is postgresql://USER@HOST:PORT/DBNAME; opens nothing yet.
  PostgresCatalogue(const QString& where, const CatalogueOptions& options);

  bool isPostgres() const override { return true; }
  QString displayName() const override;

 protected:
  void open(QSqlDatabase& db, bool check) override;
  bool keepsConnection() const override { return true; }
  void read(const QString& doing, const std::function<void(QSqlDatabase&)>& op) override;
  void write(const WriteJob& job) override;
  void holdDrillRows(QSqlDatabase& db, qlonglong key) override;
  void setNextIds(QSqlDatabase& db, qint64 sizesAtLeast) override;
  bool keepRowCount(QSqlDatabase& db) override;
  QString prefixPattern(const QString& prefix) const override {
    return schema::PostgresPrefixPattern(prefix);
  }
  QString drillListMatching() const override { return schema::PostgresDrillListMatching(); }
  QString describe(const QSqlError& error, const QString& doing) const override;

 private:
  // Creates the schema in a database without any of it; checks an existing
  // one and adds the view's triggers it lacks.
  void checkSchema(QSqlDatabase& db);
  void rollBack(QSqlDatabase& db);
  // Whether the connection still answers.
  bool alive(QSqlDatabase& db);
  // A lost connection: opened again before the job is repeated; a failure to
  // do so ends the job.
  void reopen();
};

}  // namespace virdal
