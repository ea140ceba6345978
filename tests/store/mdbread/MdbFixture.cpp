#include <glib.h>
#include <mdbtools.h>

#include "tests/store/mdbread/MdbFixture.h"

#include <QFile>

#include <stdexcept>

namespace virdal::test {

QString FixturePath() { return QStringLiteral(VIRDAL_FIXTURES "/sverla.mdb"); }

QByteArray FixtureBytes() {
  QFile f(FixturePath());
  if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("fixture sverla.mdb missing");
  return f.readAll();
}

QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
  const QString path = dir.filePath(name);
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
    throw std::runtime_error("cannot write " + path.toStdString());
  return path;
}

static QByteArray Ucs2(const QString& s) {
  QByteArray b;
  for (QChar c : s) b.append(static_cast<char>(c.unicode() & 0xff)).append(static_cast<char>(c.unicode() >> 8));
  return b;
}

int ReplaceUcs2(QByteArray& bytes, const QString& from, const QString& to) {
  if (from.size() != to.size()) throw std::logic_error("ReplaceUcs2 needs names of one length");
  const QByteArray f = Ucs2(from), t = Ucs2(to);
  int n = 0;
  for (qsizetype i = bytes.indexOf(f); i >= 0; i = bytes.indexOf(f, i + t.size()), ++n)
    bytes.replace(i, t.size(), t);
  return n;
}

void SetColumnType(QByteArray& bytes, const QString& table, const QString& column, int type) {
  // libmdb finds the definition page and the column's entry in it.
  MdbHandle* mdb = mdb_open_buffer(bytes.data(), static_cast<size_t>(bytes.size()), MDB_NOFLAGS);
  if (!mdb || !mdb_read_catalog(mdb, MDB_TABLE)) throw std::runtime_error("fixture unreadable");
  MdbTableDef* t = mdb_read_table_by_name(mdb, table.toUtf8().data(), MDB_TABLE);
  if (!t || !mdb_read_columns(t)) throw std::runtime_error("no table " + table.toStdString());
  int colNum = -1;
  for (unsigned i = 0; i < t->num_cols; ++i) {
    auto* c = static_cast<MdbColumn*>(g_ptr_array_index(t->columns, i));
    if (QString::fromUtf8(c->name) == column) colNum = c->col_num;
  }
  const MdbFormatConstants* fmt = mdb->fmt;
  const qsizetype first = static_cast<qsizetype>(t->entry->table_pg) * fmt->pg_size +
                          fmt->tab_cols_start_offset + t->num_real_idxs * fmt->tab_ridx_entry_size;
  qsizetype at = -1;
  for (unsigned i = 0; i < t->num_cols; ++i) {
    const qsizetype e = first + i * fmt->tab_col_entry_size;
    if (static_cast<unsigned char>(bytes[e + fmt->col_num_offset]) == colNum) at = e;
  }
  mdb_free_tabledef(t);
  mdb_close(mdb);
  if (colNum < 0 || at < 0) throw std::runtime_error("no column " + column.toStdString());
  bytes[at] = static_cast<char>(type);
}

}  // namespace virdal::test
