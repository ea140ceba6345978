#pragma once
// The catalogue in an SQLite file, shared by designers on one computer or a
// shared folder: write-ahead logging, waits for a busy file, open only while
// a job runs, readers without write rights who leave nothing behind.

#include "store/Catalogue.h"
#include "store/CatalogueSchema.h"

namespace virdal {

class SqliteCatalogue final : public Catalogue {
 public:
  // Refuses a place that holds no file of its own; opens nothing yet.
  SqliteCatalogue(const QString& path, const CatalogueOptions& options);

  bool isPostgres() const override { return false; }
  QString displayName() const override { return where_; }
  bool locksUntilClosed() const override { return exclusive_; }

 protected:
  void open(QSqlDatabase& db, bool check) override;
  bool keepsConnection() const override { return false; }
  void read(const QString& doing, const std::function<void(QSqlDatabase&)>& op) override;
  void write(const WriteJob& job) override;
  void holdDrillRows(QSqlDatabase& db, qlonglong key) override;
  void setNextIds(QSqlDatabase& db, qint64 sizesAtLeast) override;
  bool keepRowCount(QSqlDatabase& db) override;
  void streamDrillList(QSqlDatabase& db, qlonglong& last,
                       const std::function<void(const DrillListText&)>& entry) override;
  QString prefixPattern(const QString& prefix) const override {
    return schema::SqlitePrefixPattern(prefix);
  }
  QString drillListMatching() const override { return schema::SqliteDrillListMatching(); }
  QString describe(const QSqlError& error, const QString& doing) const override;

 private:
  // Opens the file read-write, read-only or refuses it, by the rights the
  // process has on it, its folder and its log files.
  void connect(QSqlDatabase& db);
  // Creates the schema in a blank file; checks an existing one and brings
  // it to write-ahead logging with the view's triggers.
  void checkSchema(QSqlDatabase& db);
  // Keeps the log files beside the catalogue when the last connection closes.
  void keepLogFiles(QSqlDatabase& db);
  // Reads a blank file (or none) as an empty catalogue (options_.reader).
  void readBlank(QSqlDatabase& db);
  void rollBack(QSqlDatabase& db);

  bool readOnly_ = false;  // the file is opened for reading only
  bool exclusive_ = false;  // opened in SQLite's exclusive locking mode
  std::optional<QString> network_;  // the network file system the file lies on
  bool blank_ = false;     // a blank file read as an empty catalogue
};

}  // namespace virdal
