// Reading the two catalogue tables of a Jet 4 file with libmdb.
//
// Values are taken from the row's raw field data, not from libmdb's text
// conversion: that rounds doubles to fewer digits and gives the same empty
// text for an empty string and a NULL.

// mdbtools.h includes glib.h inside extern "C"; glib must come first.
#include <glib.h>
#include <mdbtools.h>

#include "MdbImport.h"
#include "MdbText.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <vector>

namespace virdal {

namespace {

constexpr qint64 kJetPageSize = 4096;
constexpr int kRowOffsetMask = 0x1fff;  // the flags sit above the offset

[[noreturn]] void Fail(const QString& message) { throw MdbImportError(message.toStdString()); }

QString Quoted(const QString& s) { return "«" + s + "»"; }

// The Access name of a libmdb column type, as the user knows it.
QString TypeName(int type) {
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
    default: return QString("неизвестный (код %1)").arg(type);
  }
}

// The Jet header: magic bytes, "Standard Jet DB", version 1 (Jet 4), and a
// whole number of pages. Checked before libmdb sees the file.
void CheckJetFile(const QString& path) {
  QFile f(path);
  if (!QFileInfo(path).isFile()) Fail("Файл " + Quoted(path) + " не найден");
  if (!f.open(QIODevice::ReadOnly))
    Fail("Не удаётся открыть файл " + Quoted(path) + ": " + f.errorString());
  const QByteArray head = f.read(0x20);
  static const char kMagic[4] = {0x00, 0x01, 0x00, 0x00};
  if (head.size() < 0x20 || std::memcmp(head.constData(), kMagic, 4) != 0 ||
      head.mid(4, 15) != "Standard Jet DB")
    Fail("Файл " + Quoted(path) + " не является базой данных Access (Jet 4)");
  const int version = static_cast<unsigned char>(head[0x14]);
  if (version != MDB_VER_JET4)
    Fail("Файл " + Quoted(path) + " — база данных Jet версии " + QString::number(version) +
         ", а импортируются только файлы Jet 4 (Access 2000–2003)");
  const qint64 size = f.size();
  if (size % kJetPageSize != 0)
    Fail("Файл " + Quoted(path) + " обрезан или повреждён: его размер " + QString::number(size) +
         " байт не кратен странице Jet (4096 байт)");
  if (size < 3 * kJetPageSize)
    Fail("Файл " + Quoted(path) + " обрезан: в нём всего " + QString::number(size / kJetPageSize) +
         " стр. по 4096 байт");
}

struct HandleCloser {
  void operator()(MdbHandle* h) const { mdb_close(h); }
};
struct TableFreer {
  void operator()(MdbTableDef* t) const { mdb_free_tabledef(t); }
};
using Handle = std::unique_ptr<MdbHandle, HandleCloser>;
using Table = std::unique_ptr<MdbTableDef, TableFreer>;

// libmdb reads the list of objects without checking that it got all of it;
// in a file cut short a table would then look missing. The object table
// (MSysObjects, always at page 2) says how many rows it has: count them.
void CheckObjectList(MdbHandle* mdb, const QString& path) {
  MdbCatalogEntry entry{};
  entry.mdb = mdb;
  std::strcpy(entry.object_name, "MSysObjects");
  entry.object_type = MDB_SYSTEM_TABLE;
  entry.table_pg = 2;
  Table objects(mdb_read_table(&entry));
  bool complete = objects && mdb_read_columns(objects.get());
  if (complete) {
    unsigned n = 0;
    while (mdb_fetch_row(objects.get())) ++n;
    complete = n >= objects->num_rows;
  }
  if (!complete)
    Fail("Файл " + Quoted(path) + " обрезан или повреждён: список его таблиц прочитан не полностью");
}

// Little-endian numbers from the page buffer, bit for bit.
template <typename T, typename Raw>
T LittleEndian(const void* p) {
  const auto* b = static_cast<const unsigned char*>(p);
  Raw raw = 0;
  for (size_t i = sizeof raw; i-- > 0;) raw = static_cast<Raw>((raw << 8) | b[i]);
  return std::bit_cast<T>(raw);
}

class TableReader {
 public:
  TableReader(MdbHandle* mdb, const QString& path, const QString& name) : mdb_(mdb), path_(path), name_(name) {
    MdbCatalogEntry* entry = nullptr;
    for (unsigned i = 0; mdb->catalog && i < mdb->catalog->len; ++i) {
      auto* e = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
      if (e->object_type == MDB_TABLE &&
          QString::fromUtf8(e->object_name).compare(name, Qt::CaseInsensitive) == 0) {
        entry = e;
        break;
      }
    }
    if (!entry) Fail("В файле " + Quoted(path) + " нет таблицы " + Quoted(name));
    table_.reset(mdb_read_table(entry));
    if (!table_ || !mdb_read_columns(table_.get()))
      Fail("Таблица " + Quoted(name) + " файла " + Quoted(path) +
           " не читается: файл обрезан или повреждён");
  }

  // The position of column `name` in the row; refuses a missing column or
  // one of another type.
  int column(const QString& name, int type) {
    for (unsigned i = 0; i < table_->num_cols; ++i) {
      auto* c = static_cast<MdbColumn*>(g_ptr_array_index(table_->columns, i));
      if (QString::fromUtf8(c->name).compare(name, Qt::CaseInsensitive) != 0) continue;
      if (c->col_type != type)
        Fail("Столбец " + Quoted(name) + " таблицы " + Quoted(name_) + " файла " + Quoted(path_) +
             " имеет тип " + Quoted(TypeName(c->col_type)) + ", а нужен тип " +
             Quoted(TypeName(type)));
      used_.push_back(static_cast<int>(i));
      return static_cast<int>(i);
    }
    Fail("В таблице " + Quoted(name_) + " файла " + Quoted(path_) + " нет столбца " + Quoted(name));
  }

  qint64 rowCount() const { return table_->num_rows; }

  // Moves to the next row; false after the last.
  bool next() {
    if (!mdb_fetch_row(table_.get())) {
      if (read_ < rowCount())
        Fail("Таблица " + Quoted(name_) + " файла " + Quoted(path_) + " прочитана не полностью (" +
             QString::number(read_) + " из " + QString::number(rowCount()) +
             " строк): файл обрезан или повреждён");
      return false;
    }
    ++read_;
    // mdb_fetch_row leaves the row's page in pg_buf; split the row into its
    // fields again to get the null flags and the raw bytes.
    int start = 0;
    size_t size = 0;
    if (mdb_find_row(mdb_, static_cast<int>(table_->cur_row) - 1, &start, &size) != 0 ||
        mdb_crack_row(table_.get(), start & kRowOffsetMask, size, fields_) < 0)
      damaged();
    return true;
  }

  std::optional<double> doubleAt(int col) {
    const MdbField& f = fields_[col];
    if (f.is_null) return std::nullopt;
    if (f.siz != 8) damaged(col);
    return LittleEndian<double, quint64>(f.value);
  }
  std::optional<int> longAt(int col) {
    const MdbField& f = fields_[col];
    if (f.is_null) return std::nullopt;
    if (f.siz != 4) damaged(col);
    return LittleEndian<qint32, quint32>(f.value);
  }
  std::optional<QString> textAt(int col) {
    const MdbField& f = fields_[col];
    if (f.is_null) return std::nullopt;
    if (f.siz < 0) damaged(col);
    auto text = DecodeJetText(static_cast<const unsigned char*>(f.value), f.siz);
    if (!text) damaged(col);
    return text;
  }
  qint64 rowNumber() const { return read_; }

  // The columns of the file's table that were not asked for, as Table.column.
  QStringList otherColumns() const {
    QStringList names;
    for (unsigned i = 0; i < table_->num_cols; ++i)
      if (std::find(used_.begin(), used_.end(), static_cast<int>(i)) == used_.end())
        names << name_ + "." +
                     QString::fromUtf8(static_cast<MdbColumn*>(g_ptr_array_index(table_->columns, i))->name);
    return names;
  }

 private:
  [[noreturn]] void damaged(int col = -1) const {
    const QString row = " в строке " + QString::number(read_) + " таблицы " + Quoted(name_) +
                        " файла " + Quoted(path_);
    if (col < 0) Fail("Не читаются данные" + row + ": файл повреждён");
    const auto* c = static_cast<MdbColumn*>(g_ptr_array_index(table_->columns, col));
    Fail("Не читается значение столбца " + Quoted(QString::fromUtf8(c->name)) + row +
         ": файл повреждён");
  }

  MdbHandle* mdb_;
  QString path_;
  QString name_;
  Table table_;
  std::vector<int> used_;
  MdbField fields_[MDB_MAX_COLS];
  qint64 read_ = 0;
};

}  // namespace

MdbCatalogueRows ReadMdbCatalogue(const QString& mdbPath, const MdbProgress& progress) {
  CheckJetFile(mdbPath);
  Handle mdb(mdb_open(QFile::encodeName(mdbPath).constData(), MDB_NOFLAGS));
  if (!mdb || !mdb_read_catalog(mdb.get(), MDB_TABLE))
    Fail("Файл " + Quoted(mdbPath) + " обрезан или повреждён: список его таблиц не читается");
  CheckObjectList(mdb.get(), mdbPath);

  TableReader sizes(mdb.get(), mdbPath, "Размеры");
  TableReader parts(mdb.get(), mdbPath, "Детали");
  // Every column is looked up before a row is read, so that a file with a
  // wrong schema is refused at once.
  const int sizesId = sizes.column("id", MDB_LONGINT);
  std::array<int, 14> sizesР{};
  for (int i = 0; i < 14; ++i) sizesР[i] = sizes.column("р" + QString::number(i + 1), MDB_DOUBLE);
  const int partsKey = parts.column("ключ", MDB_LONGINT);
  const int partsCode = parts.column("код_детали", MDB_LONGINT);
  std::array<int, 5> partsTexts{};
  for (int i = 0; i < 5; ++i) partsTexts[i] = parts.column(QString::fromUtf8(kMdbPartsTextColumns[i]), MDB_TEXT);
  const int partsDrawing = parts.column("№_чертежа", MDB_LONGINT);
  const int partsId = parts.column("id", MDB_LONGINT);

  MdbCatalogueRows rows;
  rows.ignoredColumns = sizes.otherColumns() + parts.otherColumns();

  const qint64 total = sizes.rowCount() + parts.rowCount();
  qint64 done = 0;
  const auto tick = [&] {
    ++done;
    if (progress && (done % 256 == 0)) progress(done, std::max(total, done));
  };
  if (progress) progress(0, total);

  rows.sizes.reserve(static_cast<size_t>(sizes.rowCount()));
  while (sizes.next()) {
    MdbSizesRow r;
    const auto id = sizes.longAt(sizesId);
    if (!id)
      Fail("В строке " + QString::number(sizes.rowNumber()) + " таблицы «Размеры» файла " +
           Quoted(mdbPath) + " нет id");
    r.id = *id;
    for (int i = 0; i < 14; ++i) r.р[i] = sizes.doubleAt(sizesР[i]);
    rows.sizes.push_back(r);
    tick();
  }
  rows.parts.reserve(static_cast<size_t>(parts.rowCount()));
  while (parts.next()) {
    MdbPartsRow r;
    const auto key = parts.longAt(partsKey);
    if (!key)
      Fail("В строке " + QString::number(parts.rowNumber()) + " таблицы «Детали» файла " +
           Quoted(mdbPath) + " нет ключа");
    r.ключ = *key;
    r.код_детали = parts.longAt(partsCode);
    for (int i = 0; i < 5; ++i) r.texts[i] = parts.textAt(partsTexts[i]);
    r.номер_чертежа = parts.longAt(partsDrawing);
    r.id = parts.longAt(partsId);
    rows.parts.push_back(std::move(r));
    tick();
  }
  if (progress) progress(done, done);
  return rows;
}

}  // namespace virdal
