#pragma once
// Designing many drills in one run from a table of holes: a CSV file with the
// columns diameter;depth. Each row is designed as DesignDrill designs one
// drill, in a transaction of its own; a row that cannot be designed is named
// by its line and the reason, and the other rows go on.

#include <QString>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "BatchProgress.h"
#include "Catalogue.h"

namespace virdal {

// One hole of the table: its line in the file (from 1) and its two cells as written.
struct HoleRow {
  int line = 0;
  std::string diameter;
  std::string depth;
};

// A line that is not designed, and why (the messages of a single design).
struct RefusedLine {
  int line = 0;
  std::string reason;
};

// The table as read: the rows to design and the lines already refused for
// their shape (not two cells).
struct HoleTable {
  std::vector<HoleRow> rows;
  std::vector<RefusedLine> refused;
  // Every line with something in it, the header included: rows + refused (+ 1).
  std::size_t lines() const { return rows.size() + refused.size(); }
};

// Reads the table from the file's bytes: UTF-8 with or without a byte order
// mark (or any ASCII-compatible code page: only the numbers are read), LF or
// CR LF line ends, ";" between the two cells; a cell may stand in double
// quotes; blank lines (and lines of empty cells) are skipped; the first line
// is a header when none of its cells is a number and it holds a letter.
HoleTable ParseHoleTable(std::string_view bytes);

// The bounds of a table of holes: a line's length without its line end, and
// the lines of the whole file (blank lines and the header included). A longer
// line is refused as a line; a file with more lines is refused whole before
// any of it is designed (from a pipe: read up to the cap, the rest refused).
inline constexpr std::size_t kMaxHoleLineBytes = 4096;
inline constexpr int kMaxHoleLines = 1'000'000;

// A cell as a message quotes it: control characters escaped (a NUL as \x00),
// at most about 80 characters, a longer one cut with «…».
std::string QuotedCell(std::string_view cell);

// One item of a table as it is read: a row to design or a refused line.
struct HoleItem {
  bool refused = false;
  HoleRow row;
  RefusedLine refusal;
};

// Reads a table of holes as a stream, a line at a time, in bounded memory:
// the grammar of ParseHoleTable, with the caps above. `path` "-" is standard
// input. A folder, a device or a socket is refused by its kind before it is
// read (standard input may also be a terminal or a socket); a pipe is read as
// it comes. Throws std::runtime_error (Russian, naming the file).
class HoleTableReader {
 public:
  explicit HoleTableReader(const QString& path);
  ~HoleTableReader();
  HoleTableReader(const HoleTableReader&) = delete;
  HoleTableReader& operator=(const HoleTableReader&) = delete;

  // The next item; false at the end of the file (or once `stop` said so
  // while a pipe was waited for). Throws std::runtime_error on a read error.
  bool next(HoleItem& item);
  // Called while a pipe or a terminal is waited for: returning true ends the
  // reading there.
  void setStop(std::function<bool()> stop) { stop_ = std::move(stop); }
  // A regular file, which can be read twice (CountHoleTable).
  bool regularFile() const { return regular_; }
  QString path() const { return path_; }

 private:
  bool fill();  // more bytes into buf_; false at the end
  bool readLine(std::string& line, bool& tooLong);

  QString path_;
  int fd_ = -1;
  bool ownFd_ = false;
  bool regular_ = false;
  bool eof_ = false;
  bool first_ = true;
  bool header_ = true;  // the first line with cells may still be the header
  bool capped_ = false;
  int lineNo_ = 0;
  std::string buf_;
  std::size_t pos_ = 0;
  std::function<bool()> stop_;
};

// The lines of a regular file with something in them (HoleTable::lines());
// throws std::runtime_error when the file has more than kMaxHoleLines lines
// or has none with sizes in it.
std::size_t CountHoleTable(const QString& path);

// Reads the table from a file; throws std::runtime_error (Russian, naming the
// file) when it cannot be read.
HoleTable ReadHoleTable(const QString& path);

struct DesignBatchResult {
  struct Designed {
    int line = 0;
    DesignedDrill drill;
  };
  std::vector<Designed> designed;
  // Rows that passed every check (in a real run, the drills designed).
  std::size_t accepted = 0;
  // Every refused line, in line order: the table's own refusals and the rows
  // whose sizes no drill can have.
  std::vector<RefusedLine> refused;
  // Rows designed (or, in a check, accepted) outside the range the drawings
  // are made for, with the warning (HoleRangeWarning), and those whose part
  // cannot exist as drawn (GeometryWarning), in line order.
  std::vector<RefusedLine> warned;
  // The catalogue failed on a row: that row is refused with the catalogue's
  // message and no later row is tried (their number is in `notTried`).
  bool stopped = false;
  std::size_t notTried = 0;
  // The progress callback asked to stop.
  bool cancelled = false;
};

// Designs every row of `table` into `catalogue`, one transaction a drill.
// `progress` is called after each row.
DesignBatchResult DesignBatch(Catalogue& catalogue, const HoleTable& table,
                              const BatchProgress& progress = {});

// Checks every row as DesignBatch would, and writes nothing anywhere.
DesignBatchResult CheckDesignBatch(const HoleTable& table);

// The same as a stream: each item taken from `next` (false: no more), each
// outcome told as it happens, so that nothing is held for the whole table.
struct DesignRowsEvents {
  // A drill stored (its transaction committed), or with `reused` one already
  // in the catalogue taken for the row.
  std::function<void(int line, const DesignedDrill& drill, bool reused)> designed;
  // A refused line, or a warning for a row designed outside the drawings' range.
  std::function<void(const RefusedLine&)> refused;
  std::function<void(const RefusedLine&)> warned;
  // After each row or refused line: the lines done and in all (0: not known).
  BatchProgress progress;
};

struct DesignRowsCounts {
  std::size_t lines = 0;     // rows and refused lines handled
  std::size_t designed = 0;  // drills stored
  std::size_t reused = 0;    // rows that took a stored drill
  std::size_t accepted = 0;  // rows that passed every check
  std::size_t refused = 0;
  bool stopped = false;      // the catalogue failed; the rest not tried
  bool cancelled = false;    // the progress asked to stop
};

// `catalogue` null: checks only, as CheckDesignBatch. With `reuse`, a row
// whose drill the catalogue already holds (FindDesignedDrill) takes it.
DesignRowsCounts DesignRows(Catalogue* catalogue, const std::function<bool(HoleItem&)>& next,
                            std::size_t total, bool reuse, const DesignRowsEvents& events);

}  // namespace virdal
