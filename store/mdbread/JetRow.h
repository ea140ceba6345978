#pragma once
// The layout of a Jet 4 data row, checked byte by byte before a value is
// taken from it:
//
//   [column count n: 2][fixed columns][variable data]
//   [end of the variable data: 2][offsets of the variable columns, last first: 2 each]
//   [count of variable columns v: 2][null mask: (n + 7) / 8]
//
// (a table without variable columns has only the count, the fixed columns and
// the mask). Offsets count from the start of the row; a mask bit of 1 means
// the column has a value.

#include <cstddef>
#include <string>
#include <vector>

namespace virdal {

// Where one column of a table sits in its rows, as the table's definition says.
struct JetColumn {
  std::string name;     // UTF-8, for messages
  bool fixed = true;
  int size = 0;         // bytes of a fixed column
  int fixedOffset = 0;  // where a fixed column starts, after the column count
  int varIndex = 0;     // a variable column's entry in the row's offset table
  int nullBit = 0;      // its bit in the row's null mask
};

struct JetLayout {
  std::vector<JetColumn> columns;
  int declaredVarColumns = 0;  // the count the table's definition gives
  // Set by CheckJetLayout: the columns are exactly as a table that never lost
  // a column has them (mask bits 0…N-1, fixed columns one after another from
  // 0, variable entries 0…V-1), so every row must have them all, in place.
  bool exact = false;
};

// Checks the table's definition: mask bits and variable entries unique,
// fixed columns not overlapping, the count of variable columns right. Returns
// what is wrong (Russian, naming the columns), or an empty text; sets `exact`.
std::string CheckJetLayout(JetLayout& layout);

struct JetField {
  bool inRow = false;  // false: the row was written before the column was added
  bool null = true;
  std::size_t offset = 0;  // in the row
  std::size_t size = 0;
};

// Splits the row's `size` bytes into one field per column of `layout` (which
// CheckJetLayout passed). A column the row does not hold (it was added to the
// table after the row was written) is NULL. Returns what is wrong with the
// row (Russian), or an empty text: every byte of the row must be where the
// layout puts it, and a NULL variable column must take no bytes.
std::string SplitJetRow(const unsigned char* row, std::size_t size, const JetLayout& layout,
                        std::vector<JetField>& fields);

}  // namespace virdal
