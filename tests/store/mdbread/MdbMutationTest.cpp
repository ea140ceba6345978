// A bounded run of a mutator over the legacy catalogue fixture: copies with a
// few bytes changed in the file's structure (page headers, row offset tables,
// the tables' definitions and usage maps, the catalogue of objects, the row
// counts and column counts of the rows, ...). Each must either read back as
// exactly the fixture's rows or be refused with an MdbImportError: never a
// crash, never another exception, never changed data.
//
// The bytes that are the stored values themselves (a row's value bytes, its
// NULL mask and the offsets that end one text and start the next) are left
// alone: a change there makes another well-formed value, which no reader can
// tell from the original.

#include "tests/store/mdbread/MdbFixture.h"
#include "store/MdbImport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <iostream>
#include <random>
#include <set>
#include <vector>

using namespace virdal;
using namespace virdal::test;

namespace {

constexpr int kPage = 4096;
// The tables' definition pages in the fixture (tests/data/README.md).
constexpr unsigned kSizesDefinition = 24, kPartsDefinition = 27;

unsigned U16(const QByteArray& b, qsizetype at) {
  return static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8);
}
unsigned U32(const QByteArray& b, qsizetype at) { return U16(b, at) | (U16(b, at + 2) << 16); }

// The value bytes of every live row of the two tables.
std::vector<bool> ValueBytes(const QByteArray& file) {
  std::vector<bool> value(static_cast<size_t>(file.size()), false);
  const auto mark = [&](qsizetype from, qsizetype to) {
    for (qsizetype i = from; i < to; ++i) value[static_cast<size_t>(i)] = true;
  };
  for (qsizetype page = 0; page * kPage < file.size(); ++page) {
    const qsizetype base = page * kPage;
    const unsigned owner = U32(file, base + 4);
    if (file[base] != 0x01 || (owner != kSizesDefinition && owner != kPartsDefinition)) continue;
    const unsigned rows = U16(file, base + 12);
    for (unsigned r = 0; r < rows; ++r) {
      const unsigned entry = U16(file, base + 14 + 2 * r);
      if (entry & 0x4000) continue;  // deleted
      const qsizetype start = base + (entry & 0x1fff);
      const qsizetype end = base + (r == 0 ? kPage : (U16(file, base + 14 + 2 * (r - 1)) & 0x1fff));
      const unsigned n = U16(file, start);
      const qsizetype mask = (n + 7) / 8;
      mark(end - mask, end);
      if (owner == kSizesDefinition) {
        mark(start + 2, end - mask);
        continue;
      }
      const unsigned v = U16(file, end - mask - 2);
      const qsizetype table = end - mask - 4 - 2 * v;  // the end-of-data entry
      mark(start + 2, table);
      for (unsigned i = 1; i < v; ++i) mark(end - mask - 4 - 2 * i, end - mask - 2 - 2 * i);
    }
  }
  return value;
}

bool Same(const MdbCatalogueRows& a, const MdbCatalogueRows& b) {
  if (a.sizes.size() != b.sizes.size() || a.parts.size() != b.parts.size() || a.ignoredColumns != b.ignoredColumns)
    return false;
  for (size_t i = 0; i < a.sizes.size(); ++i) {
    if (a.sizes[i].id != b.sizes[i].id) return false;
    for (int k = 0; k < 14; ++k) {
      const auto &x = a.sizes[i].р[k], &y = b.sizes[i].р[k];
      if (x.has_value() != y.has_value() || (x && std::bit_cast<std::uint64_t>(*x) != std::bit_cast<std::uint64_t>(*y)))
        return false;
    }
  }
  for (size_t i = 0; i < a.parts.size(); ++i) {
    const MdbPartsRow &x = a.parts[i], &y = b.parts[i];
    if (x.ключ != y.ключ || x.код_детали != y.код_детали || x.номер_чертежа != y.номер_чертежа || x.id != y.id)
      return false;
    for (int k = 0; k < 5; ++k)
      if (x.texts[k].has_value() != y.texts[k].has_value() || (x.texts[k] && *x.texts[k] != *y.texts[k]))
        return false;
  }
  return true;
}

struct Mutant {
  QByteArray bytes;
  std::string what;  // page, offset, old and new bytes
};

class Mutator {
 public:
  Mutator(const QByteArray& original, std::uint64_t seed)
      : original_(original), value_(ValueBytes(original)), rng_(seed) {
    // The pages the two tables are read through: the catalogue of objects,
    // the definitions with their usage maps, the data pages.
    for (int p : {1, 2, 14, 24, 25, 27, 28, 30, 31, 32, 33}) hot_.push_back(p);
    // Their bytes that hold something (most of a page is free space), with
    // a neighbour each side, and every page header.
    for (int p : hot_)
      for (qsizetype i = p * qsizetype{kPage}; i < (p + 1) * qsizetype{kPage}; ++i) {
        const bool filled = original[i] != 0 || (i > 0 && original[i - 1] != 0) ||
                            (i + 1 < original.size() && original[i + 1] != 0);
        if ((filled || i % kPage < 32) && !value_[static_cast<size_t>(i)]) filled_.push_back(i);
      }
  }

  Mutant next() {
    for (;;) {
      const qsizetype at = position();
      Mutant m{original_, {}};
      const int kind = static_cast<int>(rng_() % 5);
      const int width = kind == 4 ? (rng_() % 2 ? 2 : 4) : 1;
      if (at + width > original_.size() ||
          std::any_of(value_.begin() + at, value_.begin() + at + width, [](bool v) { return v; }))
        continue;
      for (int k = 0; k < width; ++k) {
        char& c = m.bytes[at + k];
        const auto old = static_cast<unsigned char>(c);
        switch (kind) {
          case 0: c = static_cast<char>(rng_()); break;
          case 1: c = static_cast<char>(kSpecial[rng_() % std::size(kSpecial)]); break;
          case 2: c = static_cast<char>(old ^ (1u << (rng_() % 8))); break;
          case 3: c = static_cast<char>(old + (rng_() % 2 ? 1 : -1)); break;
          default: c = static_cast<char>(width == 4 && rng_() % 2 ? 0x00 : 0xFF); break;
        }
      }
      if (m.bytes == original_) continue;
      m.what = "page " + std::to_string(at / kPage) + " offset " + std::to_string(at % kPage) + ":";
      for (int k = 0; k < width; ++k)
        m.what += " " + std::to_string(static_cast<unsigned char>(original_[at + k])) + "→" +
                  std::to_string(static_cast<unsigned char>(m.bytes[at + k]));
      return m;
    }
  }

 private:
  static constexpr unsigned char kSpecial[] = {0x00, 0x01, 0x7F, 0x80, 0xFE, 0xFF};

  // Mostly where the structure is; now and then anywhere.
  qsizetype position() {
    const auto pick = rng_() % 10;
    if (pick < 7) return filled_[rng_() % filled_.size()];
    if (pick < 9) return hot_[rng_() % hot_.size()] * qsizetype{kPage} + rng_() % kPage;
    return static_cast<qsizetype>(rng_() % static_cast<std::uint64_t>(original_.size()));
  }

  QByteArray original_;
  std::vector<bool> value_;
  std::vector<int> hot_;
  std::vector<qsizetype> filled_;
  std::mt19937_64 rng_;
};

// A longer run or other mutants: VIRDAL_MDB_MUTANTS=N, VIRDAL_MDB_MUTATION_SEED=S.
std::uint64_t Setting(const char* name, std::uint64_t fallback) {
  const QByteArray v = qgetenv(name);
  return v.isEmpty() ? fallback : v.toULongLong();
}

TEST(MdbMutation, EveryMutantReadsAsTheOriginalOrIsRefused) {
  // Fixed: the same mutants on every run.
  const auto kMutants = static_cast<int>(Setting("VIRDAL_MDB_MUTANTS", 2000));
  const QByteArray original = FixtureBytes();
  const MdbCatalogueRows expected = ReadMdbCatalogue(FixturePath());
  QTemporaryDir dir;
  Mutator mutator(original, Setting("VIRDAL_MDB_MUTATION_SEED", 20250601));
  int refused = 0, identical = 0, wrong = 0;
  for (int i = 0; i < kMutants; ++i) {
    const Mutant m = mutator.next();
    const QString path = WriteFile(dir, "mutant.mdb", m.bytes);
    try {
      const MdbCatalogueRows rows = ReadMdbCatalogue(path);
      if (Same(rows, expected)) {
        ++identical;
        continue;
      }
      ADD_FAILURE() << "read with changed data: " << m.what;
    } catch (const MdbImportError&) {
      ++refused;
      continue;
    } catch (const std::exception& e) {
      ADD_FAILURE() << "another exception (" << e.what() << "): " << m.what;
    }
    if (++wrong > 20) break;
  }
  std::cout << "mutants: " << refused + identical + wrong << ", refused: " << refused
            << ", read as the original: " << identical << ", anything else: " << wrong << "\n";
  EXPECT_EQ(wrong, 0);
}

}  // namespace
