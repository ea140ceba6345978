// virdal-mdb-read FILE.mdb: reads the tables Размеры and Детали of a Jet 4
// (Access 2000–2003) file with libmdb and writes their rows on its standard
// output (MdbRows.h), or one line saying why the file is refused.
//
// The import runs this program rather than calling libmdb itself: libmdb
// follows the page numbers, usage maps and counts of the file as it finds
// them, so a damaged or hostile file can make it read out of bounds, loop or
// ask for any amount of memory. Here that ends this process only (with its
// memory capped and no core file), and the import tells the user the file is
// damaged. What libmdb hands over is checked again before a row is written
// out: each table's definition, the row counts against the file's size, and
// every row byte by byte (JetRow.h).

// mdbtools.h includes glib.h inside extern "C"; glib must come first. A
// libmdb built with its own small GLib stand-in (as for Windows) includes that
// one outside extern "C", though its functions have C linkage.
#if __has_include(<glib.h>)
#include <glib.h>
#define VIRDAL_HAVE_GLIB 1
#else
extern "C" {
#include <mdbfakeglib.h>
}
#endif
#include <mdbtools.h>

#include "JetRow.h"
#include "JetText.h"
#include "MdbRows.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <sys/resource.h>
#include <unistd.h>
#endif

#if !defined(VIRDAL_HAVE_GLIB)
#include "Utf8.h"

// The stand-in has no g_utf8_validate: the same check of a NUL-terminated
// text, with the program's own decoder.
static bool g_utf8_validate(const char* text, long, const char**) {
  const std::string_view s(text);
  std::uint32_t cp = 0;
  for (std::size_t i = 0, n = 0; i < s.size(); i += n)
    if ((n = virdal::DecodeUtf8(s, i, cp)) == 0) return false;
  return true;
}
#endif

namespace virdal {

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

constexpr std::size_t kJetPageSize = 4096;
constexpr int kRowOffsetMask = 0x1fff;   // the flags sit above the offset
constexpr int kDeletedRow = 0x4000;
constexpr std::size_t kRowCountAt = 12;  // in a data page: rows on the page, then their offsets
// The least a row can take of a page: its offset entry, its column count and
// one byte of null mask.
constexpr std::size_t kLeastRowBytes = 2 + 2 + 1;

class Refusal : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

[[noreturn]] void Fail(const std::string& message) { throw Refusal(message); }

std::string Q(const std::string& s) { return "«" + s + "»"; }

std::string g_shown;  // the file's name in messages (UTF-8)
std::string File() { return " файла " + Q(g_shown); }

// The Access name of a libmdb column type, as the user knows it.
std::string TypeName(int type) {
  switch (type) {
    case MDB_BOOL: return "Логический";
    case MDB_BYTE: return "Байт";
    case MDB_INT: return "Целое";
    case MDB_LONGINT: return "Длинное целое";
    case MDB_MONEY: return "Денежный";
    case MDB_FLOAT: return "Одинарное с плавающей точкой";
    case MDB_DOUBLE: return "Двойное с плавающей точкой";
    case MDB_DATETIME: return "Дата/время";
    case MDB_BINARY: return "Двоичный";
    case MDB_TEXT: return "Текстовый";
    case MDB_OLE: return "Поле объекта OLE";
    case MDB_MEMO: return "Поле MEMO";
    case MDB_REPID: return "Код репликации";
    case MDB_NUMERIC: return "Действительное";
    default: return "неизвестный (код " + std::to_string(type) + ")";
  }
}

// The bytes a fixed column of `type` takes; -1 for a variable column.
int FixedSize(int type) {
  switch (type) {
    case MDB_BOOL: return 0;  // held in the null mask
    case MDB_BYTE: return 1;
    case MDB_INT: return 2;
    case MDB_LONGINT:
    case MDB_FLOAT: return 4;
    case MDB_MONEY:
    case MDB_DOUBLE:
    case MDB_DATETIME: return 8;
    case MDB_REPID: return 16;
    case MDB_NUMERIC: return 17;
    default: return -1;
  }
}

struct HandleCloser {
  void operator()(MdbHandle* h) const { mdb_close(h); }
};
struct TableFreer {
  void operator()(MdbTableDef* t) const { mdb_free_tabledef(t); }
};
using Handle = std::unique_ptr<MdbHandle, HandleCloser>;
using Table = std::unique_ptr<MdbTableDef, TableFreer>;

FILE* g_out = nullptr;  // the rows' channel (the real standard output)

void Emit(const mdbrows::Line& line) {
  const std::string s = mdbrows::Format(line) + "\n";
  std::fwrite(s.data(), 1, s.size(), g_out);
}

// libmdb reads the list of objects without checking that it got all of it;
// in a file cut short a table would then look missing. The object table
// (MSysObjects, always at page 2) says how many rows it has: count them.
void CheckObjectList(MdbHandle* mdb) {
  MdbCatalogEntry entry{};
  entry.mdb = mdb;
  std::strcpy(entry.object_name, "MSysObjects");
  entry.object_type = MDB_SYSTEM_TABLE;
  entry.table_pg = 2;
  Table objects(mdb_read_table(&entry));
  bool complete = objects && mdb_read_columns(objects.get());
  if (complete) {
    unsigned n = 0;
    while (mdb_fetch_row(objects.get()) && n <= objects->num_rows) ++n;
    complete = n == objects->num_rows;
  }
  if (!complete) Fail("Файл " + Q(g_shown) + " обрезан или повреждён: список его таблиц прочитан не полностью");
}

class TableReader {
 public:
  TableReader(MdbHandle* mdb, const std::string& name) : mdb_(mdb), name_(name) {
    MdbCatalogEntry* entry = nullptr;
    for (unsigned i = 0; mdb->catalog && i < mdb->catalog->len; ++i) {
      auto* e = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
      if (e->object_type == MDB_TABLE && Lower(e->object_name) == Lower(name)) {
        entry = e;
        break;
      }
    }
    if (!entry) Fail("В файле " + Q(g_shown) + " нет таблицы " + Q(name));
    table_.reset(mdb_read_table(entry));
    if (!table_ || !mdb_read_columns(table_.get()))
      Fail("Таблица " + Q(name) + File() + " не читается: файл обрезан или повреждён");
  }

  // The table's definition as the rows will be read with it: every column
  // named once, fixed columns of their type's length, the layout sound, and a
  // row count the file can hold. (After the columns are looked up, so that a
  // column of another type is told as such.)
  void checkDefinition(std::size_t pages) {
    layout_.declaredVarColumns = static_cast<int>(table_->num_var_cols);
    for (unsigned i = 0; i < table_->num_cols; ++i) {
      const auto* c = column(i);
      const std::string colName = c->name;
      if (colName.empty() || !g_utf8_validate(c->name, -1, nullptr) ||
          std::any_of(colName.begin(), colName.end(), [](char ch) { return static_cast<unsigned char>(ch) < 0x20; }))
        damagedDefinition("у столбца " + std::to_string(i + 1) + " нет имени");
      for (const JetColumn& other : layout_.columns)
        if (Lower(other.name) == Lower(colName)) damagedDefinition("два столбца " + Q(colName));
      const int size = FixedSize(c->col_type);
      if (c->is_fixed && size < 0) damagedDefinition("столбец " + Q(colName) + " типа " + Q(TypeName(c->col_type)) + " описан как столбец постоянной длины");
      if (c->is_fixed && c->col_size != size)
        damagedDefinition("у столбца " + Q(colName) + " типа " + Q(TypeName(c->col_type)) + " длина " +
                          std::to_string(c->col_size) + " байт");
      layout_.columns.push_back({colName, c->is_fixed != 0, c->is_fixed ? c->col_size : 0, c->fixed_offset,
                                 static_cast<int>(c->var_col_num), c->col_num});
    }
    if (const std::string wrong = CheckJetLayout(layout_); !wrong.empty()) damagedDefinition(wrong);

    // Each row takes a few bytes of a page at least: a count past what the
    // file could hold is damage, not a reason to wait or to allocate.
    const std::size_t most = pages * ((kJetPageSize - kRowCountAt - 2) / kLeastRowBytes);
    if (table_->num_rows > most)
      Fail("В описании таблицы " + Q(name_) + File() + " записано строк: " + std::to_string(table_->num_rows) +
           ", а в файле из " + std::to_string(pages) + " страниц их поместится не больше " +
           std::to_string(most) + ": файл повреждён");
  }

  // The position of column `name`; refuses a missing column or one of
  // another type.
  int find(const std::string& name, int type) {
    for (unsigned i = 0; i < table_->num_cols; ++i) {
      const auto* c = column(i);
      if (Lower(c->name) != Lower(name)) continue;
      if (c->col_type != type)
        Fail("Столбец " + Q(name) + " таблицы " + Q(name_) + File() + " имеет тип " + Q(TypeName(c->col_type)) +
             ", а нужен тип " + Q(TypeName(type)));
      used_.push_back(static_cast<int>(i));
      return static_cast<int>(i);
    }
    Fail("В таблице " + Q(name_) + File() + " нет столбца " + Q(name));
  }

  std::int64_t rowCount() const { return table_->num_rows; }

  // Moves to the next row and splits it; false after the last.
  bool next() {
    if (!mdb_fetch_row(table_.get())) {
      if (read_ < rowCount())
        Fail("Таблица " + Q(name_) + File() + " прочитана не полностью (" + std::to_string(read_) + " из " +
             std::to_string(rowCount()) + " строк): файл обрезан или повреждён");
      return false;
    }
    ++read_;
    if (read_ > rowCount())
      Fail("В таблице " + Q(name_) + File() + " больше строк, чем записано в её описании (" +
           std::to_string(rowCount()) + "): файл повреждён");
    // mdb_fetch_row leaves the row's page in pg_buf.
    int start = 0;
    size_t size = 0;
    const unsigned char* page = mdb_->pg_buf;
    const std::size_t onPage = page[kRowCountAt] | (page[kRowCountAt + 1] << 8);
    if (mdb_find_row(mdb_, static_cast<int>(table_->cur_row) - 1, &start, &size) != 0 || (start & kDeletedRow))
      damagedRow("её место на странице не читается");
    const std::size_t at = static_cast<std::size_t>(start & kRowOffsetMask);
    if (at < kRowCountAt + 2 + 2 * onPage || at + size > kJetPageSize)
      damagedRow("она лежит вне области строк страницы");
    row_ = page + at;
    if (const std::string wrong = SplitJetRow(row_, size, layout_, fields_); !wrong.empty()) damagedRow(wrong);
    for (int col : used_)
      if (!fields_[col].inRow) damagedRow("в ней нет столбца " + Q(layout_.columns[col].name));
    return true;
  }

  std::optional<double> doubleAt(int col) const {
    const JetField& f = fields_[col];
    if (f.null) return std::nullopt;
    return std::bit_cast<double>(Little<std::uint64_t>(row_ + f.offset));
  }
  std::optional<std::int32_t> longAt(int col) const {
    const JetField& f = fields_[col];
    if (f.null) return std::nullopt;
    return static_cast<std::int32_t>(Little<std::uint32_t>(row_ + f.offset));
  }
  std::optional<std::u16string> textAt(int col) const {
    const JetField& f = fields_[col];
    if (f.null) return std::nullopt;
    auto text = DecodeJetText(row_ + f.offset, f.size);
    if (!text) damagedRow("значение столбца " + Q(layout_.columns[col].name) + " не является текстом");
    return text;
  }
  std::int64_t rowNumber() const { return read_; }

  // The columns that were not asked for, as Table.column.
  std::vector<std::string> otherColumns() const {
    std::vector<std::string> names;
    for (unsigned i = 0; i < table_->num_cols; ++i)
      if (std::find(used_.begin(), used_.end(), static_cast<int>(i)) == used_.end())
        names.push_back(name_ + "." + column(i)->name);
    return names;
  }

 private:
  template <typename T>
  static T Little(const unsigned char* p) {
    T v = 0;
    for (std::size_t i = sizeof(T); i-- > 0;) v = static_cast<T>((v << 8) | p[i]);
    return v;
  }
  // Case-folded for comparing names; a name that is not UTF-8 stays as it is.
  static std::string Lower(const char* s) {
    if (!g_utf8_validate(s, -1, nullptr)) return s;
    gchar* folded = g_utf8_casefold(s, -1);
    std::string out = folded ? folded : "";
    g_free(folded);
    return out;
  }
  static std::string Lower(const std::string& s) { return Lower(s.c_str()); }

  const MdbColumn* column(unsigned i) const {
    return static_cast<const MdbColumn*>(g_ptr_array_index(table_->columns, i));
  }
  [[noreturn]] void damagedDefinition(const std::string& what) const {
    Fail("Описание таблицы " + Q(name_) + File() + " повреждено: " + what);
  }
  [[noreturn]] void damagedRow(const std::string& what) const {
    Fail("Строка " + std::to_string(read_) + " таблицы " + Q(name_) + File() + " повреждена: " + what);
  }

  MdbHandle* mdb_;
  std::string name_;
  Table table_;
  JetLayout layout_;
  std::vector<int> used_;
  std::vector<JetField> fields_;
  const unsigned char* row_ = nullptr;
  std::int64_t read_ = 0;
};

void Read(std::vector<char>& bytes) {
  Handle mdb(mdb_open_buffer(bytes.data(), bytes.size(), MDB_NOFLAGS));
  if (!mdb || !mdb_read_catalog(mdb.get(), MDB_TABLE))
    Fail("Файл " + Q(g_shown) + " обрезан или повреждён: список его таблиц не читается");
  CheckObjectList(mdb.get());

  const std::size_t pages = bytes.size() / kJetPageSize;
  TableReader sizes(mdb.get(), "Размеры");
  TableReader parts(mdb.get(), "Детали");
  // Every column is looked up before a row is read, so that a file with a
  // wrong schema is refused at once.
  const int sizesId = sizes.find("id", MDB_LONGINT);
  std::array<int, 14> sizesР{};
  for (int i = 0; i < 14; ++i) sizesР[i] = sizes.find("р" + std::to_string(i + 1), MDB_DOUBLE);
  static const char* const kTexts[5] = {"наименование_детали", "обозначение_детали", "масса_детали",
                                        "код_материала", "наименование_и_марка_материала"};
  const int partsKey = parts.find("ключ", MDB_LONGINT);
  const int partsCode = parts.find("код_детали", MDB_LONGINT);
  std::array<int, 5> partsTexts{};
  for (int i = 0; i < 5; ++i) partsTexts[i] = parts.find(kTexts[i], MDB_TEXT);
  const int partsDrawing = parts.find("№_чертежа", MDB_LONGINT);
  const int partsId = parts.find("id", MDB_LONGINT);
  sizes.checkDefinition(pages);
  parts.checkDefinition(pages);

  for (const auto& names : {sizes.otherColumns(), parts.otherColumns()})
    for (const std::string& n : names) Emit(mdbrows::Ignored{n});
  Emit(mdbrows::Total{sizes.rowCount(), parts.rowCount()});
  std::fflush(g_out);

  std::int64_t done = 0;
  const auto tick = [&] {
    if (++done % 256 == 0) std::fflush(g_out);
  };
  while (sizes.next()) {
    mdbrows::Sizes r;
    const auto id = sizes.longAt(sizesId);
    if (!id) Fail("В строке " + std::to_string(sizes.rowNumber()) + " таблицы «Размеры»" + File() + " нет id");
    r.id = *id;
    for (int i = 0; i < 14; ++i) r.р[i] = sizes.doubleAt(sizesР[i]);
    Emit(r);
    tick();
  }
  while (parts.next()) {
    mdbrows::Parts r;
    const auto key = parts.longAt(partsKey);
    if (!key) Fail("В строке " + std::to_string(parts.rowNumber()) + " таблицы «Детали»" + File() + " нет ключа");
    r.ключ = *key;
    r.код_детали = parts.longAt(partsCode);
    for (int i = 0; i < 5; ++i) r.texts[i] = parts.textAt(partsTexts[i]);
    r.номер_чертежа = parts.longAt(partsDrawing);
    r.id = parts.longAt(partsId);
    Emit(r);
    tick();
  }
  Emit(mdbrows::End{});
}

// A Jet 4 file is at most 2 GB (the import refuses a larger one before it
// starts this program).
constexpr std::uint64_t kLargestJetFile = std::uint64_t{1} << 31;

// Memory for the file and a margin for libmdb, never more than a file of the
// largest size would need; no core file of a crash.
void LimitThisProcess(std::size_t fileSize) {
  const std::uint64_t memory =
      (std::uint64_t{1} << 30) + 2 * std::min<std::uint64_t>(fileSize, kLargestJetFile);
#ifdef _WIN32
  // A crash ends the process without the system's error dialog.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  if (HANDLE job = CreateJobObjectW(nullptr, nullptr)) {
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags =
        JOB_OBJECT_LIMIT_PROCESS_MEMORY | JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION;
    limits.ProcessMemoryLimit = static_cast<SIZE_T>(memory);
    SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    AssignProcessToJobObject(job, GetCurrentProcess());
  }
#else
  const rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  const rlimit space{static_cast<rlim_t>(memory + (std::uint64_t{256} << 20)),
                     static_cast<rlim_t>(memory + (std::uint64_t{256} << 20))};
  setrlimit(RLIMIT_AS, &space);
#endif
}

// The rows go to the real standard output; whatever libmdb prints goes to
// standard error instead, so that nothing else mixes with them.
void TakeStandardOutput() {
#ifdef _WIN32
  _setmode(_fileno(stdout), _O_BINARY);
  g_out = _fdopen(_dup(_fileno(stdout)), "wb");
  _dup2(_fileno(stderr), _fileno(stdout));
#else
  g_out = fdopen(dup(STDOUT_FILENO), "wb");
  dup2(STDERR_FILENO, STDOUT_FILENO);
#endif
  if (!g_out) std::exit(4);
}

int Run(const fs::path& path) {
  TakeStandardOutput();
  std::fputs((std::string(mdbrows::kHeader) + "\n").c_str(), g_out);
  try {
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    std::ifstream in(path, std::ios::binary);
    if (ec || !in) Fail("Не удаётся открыть файл " + Q(g_shown));
    if (size > kLargestJetFile)
      Fail("Файл " + Q(g_shown) + " больше 2 ГБ, а файл Access (Jet 4) больше не бывает");
    LimitThisProcess(static_cast<std::size_t>(size));
    std::vector<char> bytes(static_cast<std::size_t>(size));
    if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size())))
      Fail("Не удаётся прочитать файл " + Q(g_shown));
    if (bytes.size() < 3 * kJetPageSize || bytes.size() % kJetPageSize != 0)
      Fail("Файл " + Q(g_shown) + " обрезан или повреждён");
    Read(bytes);
  } catch (const Refusal& e) {
    Emit(mdbrows::Error{e.what()});
    std::fflush(g_out);
    return 3;
  }
  return std::fflush(g_out) == 0 ? 0 : 4;
}

}  // namespace

}  // namespace virdal

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
  if (argc != 2) return 2;
  const std::filesystem::path path(argv[1]);
  const std::u8string shown = path.u8string();
  virdal::g_shown.assign(shown.begin(), shown.end());
  return virdal::Run(path);
}
#else
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("virdal-mdb-read FILE.mdb: the catalogue rows of a Jet 4 file, for the import\n", stderr);
    return 2;
  }
  virdal::g_shown = argv[1];
  return virdal::Run(argv[1]);
}
#endif
