#pragma once
// The drill catalogue: tables Размеры and Детали and the view Запрос1, in an
// SQLite file or a PostgreSQL database, through Qt SQL.

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QVariantMap>
#include <array>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "DrawingScript.h"
#include "Sizes.h"

namespace virdal {

// Every catalogue failure; the message (UTF-8) says what to do.
class CatalogueError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One row of the drill table (the view Запрос1) as it was read: its key
// ключ, and every other column of the view by name (id, код_детали …
// №_чертежа, р1 … р14), NULL as a null QVariant.
struct DrillTableRow {
  qlonglong key = 0;
  QVariantMap values;
};

// An edit of the drill table whose drill was deleted since its row was read.
class DrillDeletedError : public CatalogueError {
 public:
  using CatalogueError::CatalogueError;
};

// An edit or a deletion of the drill table whose row was changed since it
// was read; `current` is the row as the catalogue holds it now.
class DrillChangedError : public CatalogueError {
 public:
  DrillChangedError(const std::string& message, DrillTableRow current)
      : CatalogueError(message), current(std::move(current)) {}
  DrillTableRow current;
};

struct DrillListEntry {
  QString idText;  // the parts row's id in decimal ("" when NULL)
  QString text;  // обозначение_детали, two blanks, наименование_детали
};

struct DesignedDrill {
  int id = 0;              // the new sizes row's id
  long long rowCount = 0;  // rows of Размеры after the new one
  QString designation;
};

struct DrillForDrawing {
  Sizes sizes;
  PartTexts texts;
};

// A drill read for drawing, or why it could not be read.
struct DrillRead {
  DrillForDrawing drill;
  std::string error;  // empty when the drill was read
};

struct CatalogueOptions {
  // PostgreSQL password; empty: libpq's usual places (PGPASSWORD, the
  // password file). Kept in memory only: never printed, logged or written.
  QString password;
  // How long a design waits for another writer of the same SQLite file
  // before it gives up with a message.
  int busyTimeoutMs = 10000;
};

class Catalogue {
 public:
  // `where` is a file path (SQLite) or postgresql://USER@HOST:PORT/DBNAME.
  // A missing SQLite file is created with the schema; an existing database
  // that is not a catalogue is refused and left unchanged.
  explicit Catalogue(const QString& where);
  Catalogue(const QString& where, const QString& password);
  Catalogue(const QString& where, const CatalogueOptions& options);
  ~Catalogue();
  Catalogue(const Catalogue&) = delete;
  Catalogue& operator=(const Catalogue&) = delete;

  // One job's hold on the catalogue: opens the connection unless it is open
  // already, and when the last hold ends closes an SQLite one again, so that
  // nothing in the process keeps the file open between jobs. (On POSIX
  // systems closing any descriptor of a file drops every lock the process
  // holds on it: a file dialog or a type probe on the catalogue's folder
  // would break SQLite's locking under an open connection.) A PostgreSQL
  // connection stays open between jobs. Throws CatalogueError when the
  // catalogue cannot be opened.
  class Session {
   public:
    explicit Session(Catalogue& catalogue);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    // The connection, open while the session lasts.
    QSqlDatabase database() const;

   private:
    Catalogue& catalogue_;
  };

  // The connection, opened and kept open until the catalogue ends: for
  // statements of a short-lived tool or test. The program's jobs use a
  // Session instead.
  QSqlDatabase database();
  // Drop the connection; the next job opens it again and checks the
  // catalogue anew (a PostgreSQL connection is opened again at once).
  void reconnect();
  // Whether the catalogue was created by this open.
  bool created() const { return created_; }
  bool isPostgres() const { return postgres_; }
  // `where` as it may be shown to the user (a password in it left out).
  QString displayName() const;
  // Whether both tables are empty (an import without append needs that).
  bool isEmpty();
  // After rows were written with their own id / ключ values (an import):
  // lets the next database-assigned values follow the highest ones stored.
  void syncIdentities();
  // The message for a failure of the catalogue's database (an edit the
  // database refused, a lost connection, a file held by another writer), in
  // the words the catalogue's own operations use; `doing` completes
  // "не удалось …", e.g. "сохранить изменение".
  QString describeError(const QSqlError& error, const QString& doing) const;

  // The drill list, in ключ order.
  std::vector<DrillListEntry> drillList();
  // The 14 size texts of drill `id` (plain number texts; empty where the row
  // or a value is missing).
  std::array<QString, 14> sizeTexts(int id);
  // Stores a new drill: its sizes row and its parts row, both or neither.
  DesignedDrill appendDrill(const Sizes& sizes);
  // The sizes and part texts of drill `id` for drawing; a missing row or an
  // empty value is an error naming it.
  DrillForDrawing loadDrillForDrawing(int id);
  // The same for many drills at once, one result for each id in order: a
  // drill that cannot be read carries the message loadDrillForDrawing gives.
  // A failure of the catalogue itself is a CatalogueError.
  std::vector<DrillRead> loadDrillsForDrawing(const std::vector<int>& ids);

  // The drill table's writes. Each runs in one transaction of its own and
  // goes ahead only while the drill's row in the tables is still as it was
  // read (`asRead`): every column compared, NULLs included, numbers exactly;
  // a cell that already holds the value being written counts as unchanged.
  // A row changed meanwhile is a DrillChangedError, and nothing is written.
  //
  // Writes `changes` (column name → new value; NULL empties the cell) through
  // Запрос1 and returns the row as stored. A drill deleted meanwhile is a
  // DrillDeletedError.
  DrillTableRow updateDrill(const DrillTableRow& asRead, const QVariantMap& changes);
  // Deletes the drill (its parts row and its sizes row) through Запрос1. A
  // drill that is already gone is no error: what was asked for is done.
  void deleteDrill(const DrillTableRow& asRead);

 private:
  void open();
  void openSqlite(QSqlDatabase& db);
  // Opens the SQLite file read-write, read-only or refuses it, by the
  // rights the process has on it, its folder and its log files.
  void connectSqlite(QSqlDatabase& db);
  void openPostgres(QSqlDatabase& db);
  void close();
  QSqlDatabase connection() const;
  void acquire();
  void release();
  [[noreturn]] void fail(const QSqlError& error, const QString& doing);
  // Why an SQLite catalogue cannot be written: the log files, the file or
  // its folder, named with the rights missing.
  QString readOnlyCause() const;
  // Runs a read; repeats it while another writer holds the SQLite file, and
  // once on a new connection when the PostgreSQL one was lost.
  void read(const QString& doing, const std::function<void(QSqlDatabase&)>& op);
  // Runs `op` in a write transaction; commits when it returns, rolls back
  // when it throws.
  void writeTransaction(const QString& doing, const std::function<void(QSqlDatabase&)>& op);
  QString where_;
  CatalogueOptions options_;
  QString connectionName_;
  bool created_ = false;
  bool announced_ = false;  // the creation was told on stderr
  bool postgres_ = false;
  bool readOnly_ = false;  // an SQLite file opened for reading only
  bool broken_ = false;    // the last failure looked like a lost connection
  bool checked_ = false;   // the catalogue was checked by the last open()
  bool pinned_ = false;    // database() keeps the connection open
  int sessions_ = 0;       // the jobs holding the connection now
};

}  // namespace virdal
