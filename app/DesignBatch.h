#pragma once
// Designing many drills in one run from a table of holes: a CSV file with the
// columns diameter;depth. Each row is designed as DesignDrill designs one
// drill, in a transaction of its own; a row that cannot be designed is named
// by its line and the reason, and the other rows go on.

#include <QString>

#include <cstddef>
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

}  // namespace virdal
