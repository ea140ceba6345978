#pragma once
// The drill catalogue: the tables Размеры and Детали and the view Запрос1, in
// an SQLite file (SqliteCatalogue) or a PostgreSQL database
// (PostgresCatalogue), through Qt SQL. OpenCatalogue opens either by its
// address. Every statement the program sends to a catalogue is in store/.

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "store/CatalogueRows.h"
#include "records/DrillRecords.h"
#include "sizing/Sizes.h"

namespace virdal {

// Every catalogue failure; the message (UTF-8) says what to do.
class CatalogueError : public std::runtime_error {
 public:
  // Why a catalogue could not be opened, where the caller can do something
  // about it: a PostgreSQL server that wants a password none of the usual
  // places gave, or that refused the password given. Told by the server
  // through the PostgreSQL client library, never guessed from a message.
  enum class Reason { Other, PasswordNeeded, PasswordRefused };

  explicit CatalogueError(const std::string& message, Reason reason = Reason::Other)
      : std::runtime_error(message), reason_(reason) {}
  Reason reason() const { return reason_; }

 private:
  Reason reason_;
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

// Rows of another catalogue that cannot be written (an import); nothing has
// been written when it is thrown.
class ImportError : public CatalogueError {
 public:
  using CatalogueError::CatalogueError;
};

// What opening a catalogue did to it, for the caller to tell the user:
// the text is ready to show.
struct CatalogueNotice {
  enum class Kind {
    Created,                // a new, empty catalogue was made
    ViewRepaired,           // the triggers of Запрос1 that carry the table's edits were added
    NetworkShare,           // an SQLite catalogue on a network file system: the warning
    IndexesNotMade,         // the user may not add the indexes of the look-ups
    DuplicateDesignations,  // drills that share a designation were found
  };
  Kind kind;
  QString text;
};

// A drill read for drawing, or why it could not be read.
struct DrillRead {
  DrillForDrawing drill;
  std::string error;  // empty when the drill was read
};

struct CatalogueOptions {
  // PostgreSQL password; empty: the one in the address, or libpq's usual
  // places (PGPASSWORD, the password file). Kept in memory only: never
  // printed, logged or written.
  QString password;
  // How long a job waits for another writer of the same SQLite file, or for
  // a drill's rows another PostgreSQL connection holds, before it gives up
  // with a message.
  int busyTimeoutMs = 10000;
  // Told each thing opening the catalogue did to it, once.
  std::function<void(const CatalogueNotice&)> notify = {};
  // How an SQLite file is locked. Exclusive: each job keeps the locks it
  // takes to its end (readers together, a writer alone), with a rollback
  // journal, not write-ahead logging, which is safe on a network file
  // system, where the log's shared memory is of one computer only. Normal:
  // write-ahead logging, readers and a writer at once (one computer only).
  // Auto: Exclusive on a network file system, Normal elsewhere.
  enum class SqliteLocking { Auto, Exclusive, Normal };
  SqliteLocking sqliteLocking = SqliteLocking::Auto;
  // The jobs of this catalogue only read it: a new, blank SQLite file is read
  // as an empty catalogue, without taking the write lock to make its tables
  // (the first writer makes them).
  bool reader = false;
};

// What an appended import does with its rows whose designation is in use
// (by a drill of the catalogue, or by an earlier row of the same file).
enum class ClashAnswer {
  Refuse,    // nothing is written: the import is refused, naming them
  Renumber,  // they get the next free numbers, as new drills do
  Skip,      // they are left out (with the sizes rows only they name)
};

// The value of the setting SqliteLocking ("exclusive" or "normal", letter
// case and blanks ignored); anything else, an empty value included, is Auto.
CatalogueOptions::SqliteLocking ParseSqliteLocking(const QString& value);

class Catalogue {
 public:
  virtual ~Catalogue();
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

   private:
    Catalogue& catalogue_;
  };

  // Whether each job keeps every lock it takes until its connection closes
  // (an SQLite file in the exclusive locking mode): a run of many jobs then
  // lets the connection go between them, so that others may write meanwhile.
  virtual bool locksUntilClosed() const { return false; }

  // Whether the catalogue was created by this open.
  bool created() const { return created_; }
  virtual bool isPostgres() const = 0;
  // The address as it may be shown to the user (a password in it left out).
  virtual QString displayName() const = 0;

  // The drill list, in ключ order: one entry a parts row (see DrillList.h
  // for a list read a window at a time).
  std::vector<DrillListEntry> drillList();
  // The same handed to `entry` one by one as the rows are read, in constant
  // memory. A read that has to start again (a busy SQLite file, a
  // PostgreSQL connection opened anew) goes on after the last entry handed.
  void readDrillList(const std::function<void(const DrillListText& entry)>& entry);
  // The 14 size texts of drill `id` (plain number texts; empty where the row
  // or a value is missing).
  std::array<QString, 14> sizeTexts(int id);
  // Stores a new drill: its sizes row and its parts row, both or neither.
  // Its number (designation and drawing number) is the row count of Размеры
  // with it, unless a stored drill has that designation or drawing number:
  // then the next number that is free of both.
  DesignedDrill appendDrill(const Sizes& sizes);
  // The first drill in the drill list's order whose 14 sizes are exactly
  // `sizes` (its rowCount left 0), compared by the catalogue through its
  // index on р1 and р2; nothing when there is none. A drill without every
  // size, or without a text its drawing needs, is passed over.
  std::optional<DesignedDrill> findDrillWithSizes(const Sizes& sizes);
  // The sizes and part texts of drill `id` for drawing; a missing row or an
  // empty value is an error naming it.
  DrillForDrawing loadDrillForDrawing(int id);
  // Whether both tables are empty (an import without append needs that).
  bool isEmpty();
  // The same for many drills at once, one result for each id in order: a
  // drill that cannot be read carries the message loadDrillForDrawing gives.
  // A failure of the catalogue itself is a CatalogueError.
  std::vector<DrillRead> loadDrillsForDrawing(const std::vector<int>& ids);

  // The drill table: every row of Запрос1 in ключ order, each handed to
  // `row` as it is read. A view without one of the table's columns is an
  // error naming it.
  void readDrillTable(const std::function<void(const DrillTableRow& row)>& row);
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
  // The drill table's row of drill `id` (its first parts row with that id),
  // as readDrillTable reads it, for an edit of that one drill; nothing when
  // there is none.
  std::optional<DrillTableRow> readDrillRow(int id);
  // Deletes the drill (its parts row and its sizes row) through Запрос1. A
  // drill that is already gone is no error: what was asked for is done.
  void deleteDrill(const DrillTableRow& asRead);

  // Writes the rows of another catalogue in one transaction (all or
  // nothing). Without `append` the catalogue must be empty, and every id and
  // ключ is kept; with `append` the rows get new ids and each parts row the
  // new id of the sizes row it named. `progress` counts the rows written.
  // A designation in use — by a drill of the catalogue or by an earlier row
  // of `rows` — is answered by `clash` (appends only).
  ImportCounts importRows(const CatalogueRows& rows, bool append, const RowProgress& progress = {},
                          ClashAnswer clash = ClashAnswer::Refuse);
  // The designations of `rows`' parts rows that are in use, each once, in
  // the rows' order (what an append would have to answer).
  QStringList clashingDesignations(const CatalogueRows& rows);
  // Every row of both tables, as importRows takes them (a copy of the
  // catalogue), read in one snapshot; columns the catalogue has no place for
  // are named in ignoredColumns.
  CatalogueRows readRows();
  // After rows were written with their own id / ключ values: lets the next
  // database-assigned values follow the highest ones stored.
  void syncIdentities();

  // The connection, opened and kept open until the catalogue ends: for the
  // statements of a test or a short-lived tool setting up data. The
  // program's jobs hold a Session instead.
  QSqlDatabase database();
  // Drops the connection; the next job opens it again and checks the
  // catalogue anew (a PostgreSQL connection is opened again at once).
  void reconnect();

 protected:
  Catalogue(const QString& where, const CatalogueOptions& options, const QString& driver);

  // What a write job is, for the kind of catalogue that runs it.
  struct WriteJob {
    QString doing;                          // completes "не удалось …"
    std::function<void(QSqlDatabase&)> op;  // the statements, inside the transaction
    // Said instead of "не удалось …" when nothing could be written (a
    // read-only catalogue, a connection lost before the commit); empty: the
    // catalogue's usual words.
    QString notDone;
    // Said when the connection was lost while the commit was on its way.
    QString unknownOutcome;
    // The job waits for a drill's rows another user holds (the table's edits).
    bool drillRows = false;
  };

  // Opens `db`. With `check` (the first open of the catalogue, or after a
  // lost connection) also makes sure the database is a catalogue: an empty
  // one gets the schema, a catalogue its missing view triggers; anything
  // else is refused, unchanged.
  virtual void open(QSqlDatabase& db, bool check) = 0;
  // Whether the connection stays open between jobs.
  virtual bool keepsConnection() const = 0;
  // Runs a read (repeated as the kind of catalogue allows: while another
  // writer holds an SQLite file; once on a new connection when a PostgreSQL
  // one was lost). Throws CatalogueError.
  virtual void read(const QString& doing, const std::function<void(QSqlDatabase&)>& op) = 0;
  // Runs `job.op` in a write transaction; commits when it returns, rolls back
  // when it throws. Throws CatalogueError.
  virtual void write(const WriteJob& job) = 0;
  // Inside an edit's transaction: holds the drill's rows (the parts row with
  // key `key` and its sizes row) so that no other writer changes them
  // before the commit.
  virtual void holdDrillRows(QSqlDatabase& db, qlonglong key) = 0;
  // Lets the next id of Размеры and ключ of Детали the database assigns
  // follow the highest stored, and be above `sizesAtLeast` too.
  virtual void setNextIds(QSqlDatabase& db, qint64 sizesAtLeast) = 0;
  // Inside a design's or an import's transaction: makes sure the catalogue
  // keeps the row count of Размеры (schema::kCounterTable), adding what a
  // catalogue made before it lacks. False when it cannot be added (a
  // PostgreSQL user without the right to): the design counts the table then.
  virtual bool keepRowCount(QSqlDatabase& db) = 0;
  // Inside a write transaction: adds the look-ups' indexes the catalogue
  // lacks (schema::kSizesIndex …); the caller keeps indexesKept_. A user who may not make
  // them is told once and goes on without them; a catalogue whose
  // designations repeat gets the plain designation index and is told which.
  void keepIndexes(QSqlDatabase& db);
  // Whether one of the indexes keepIndexes makes is missing (a read).
  bool indexesMissing(QSqlDatabase& db);
  // Hands `entry` every entry of the drill list after ключ `last`, in ключ
  // order, moving `last` on with each (schema::SelectDrillListAfter).
  virtual void streamDrillList(QSqlDatabase& db, qlonglong& last,
                               const std::function<void(const DrillListText&)>& entry);
  // Whether the catalogue keeps its designations unique (schema::kDesignationIndex).
  bool uniqueDesignations(QSqlDatabase& db);
  // The condition of schema's …DrillListMatching statements for the entries
  // that begin with `prefix` (letter case ignored), and its bound pattern.
  virtual QString prefixPattern(const QString& prefix) const = 0;
  virtual QString drillListMatching() const = 0;
  // The message for a failure of the catalogue's database, in the words of
  // the catalogue's own jobs; `doing` completes "не удалось …".
  virtual QString describe(const QSqlError& error, const QString& doing) const = 0;

  // Fails the running job with the message for `error`.
  [[noreturn]] void fail(const QSqlError& error, const QString& doing);
  // Opens the catalogue for its first check; called once it is built.
  void start();
  // Tells the caller what opening did, once per kind.
  void tell(CatalogueNotice::Kind kind, const QString& text);
  void tellViewRepaired();
  QSqlDatabase connection() const;
  void close();

  QString where_;
  CatalogueOptions options_;
  bool created_ = false;
  bool broken_ = false;  // the last failure looked like a lost connection

 private:
  friend std::unique_ptr<Catalogue> OpenCatalogue(const QString&, const CatalogueOptions&);
  friend class DrillList;
  friend class DrillTableFind;
  void acquire();
  void release();

  QString connectionName_;
  QString driver_;
  std::vector<CatalogueNotice::Kind> told_;
  bool checked_ = false;  // the catalogue was checked by the last open
  bool rowCountKept_ = false;  // a write of this object found the row count kept
  bool indexesKept_ = false;   // this object found or made the look-ups' indexes
  bool pinned_ = false;   // database() keeps the connection open
  int sessions_ = 0;      // the jobs holding the connection now
};

// Opens the catalogue at `where`: a file path (SQLite) or
// postgresql://USER@HOST:PORT/DBNAME (PostgreSQL). A missing SQLite file is
// created with the schema, an empty PostgreSQL database gets it; an existing
// database that is not a catalogue is refused and left unchanged. Places
// that hold no file of their own (an empty name, ":memory:", SQLite's
// "file:" addresses) are refused. Throws CatalogueError.
std::unique_ptr<Catalogue> OpenCatalogue(const QString& where, const CatalogueOptions& options = {});

// Whether `where` is the address of a PostgreSQL catalogue.
bool IsPostgresAddress(const QString& where);

}  // namespace virdal
