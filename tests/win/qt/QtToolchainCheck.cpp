// The Windows toolchain end to end: Qt and the libraries of the cross-built
// prefix, linked into one Windows program and run under Wine (offscreen or
// windows platform). Each case uses one part the program will need.
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QFile>
#include <QImage>
#include <QMessageBox>
#include <QPainter>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>

#include <dl_dxf.h>
#include <mdbtools.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

// Dark pixels in an image: text or lines were drawn.
int darkPixels(const QImage &image)
{
    int n = 0;
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    for (int y = 0; y < gray.height(); ++y) {
        const uchar *line = gray.constScanLine(y);
        for (int x = 0; x < gray.width(); ++x) n += line[x] < 100;
    }
    return n;
}

void writePng(png_structp png, png_bytep data, png_size_t length)
{
    static_cast<QByteArray *>(png_get_io_ptr(png))->append(reinterpret_cast<const char *>(data), length);
}
void flushPng(png_structp) {}

}  // namespace

class QtToolchainCheck : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void sqliteThroughItsDriver();
    void tableViewDrawsTheRows();
    void messageBoxRunsAndCloses();
    void pngFromLibpngReadByQt();
    void freetypeMeasuresCyrillic();
    void libmdbReadsCyrillicNames();
    void dxflibWritesAFile();
};

// One catalogue-like table in an in-memory SQLite database, through the
// driver on the prefix's sqlite3.dll.
void QtToolchainCheck::initTestCase()
{
    QVERIFY(QSqlDatabase::drivers().contains("QSQLITE"));
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE");
    db.setDatabaseName(":memory:");
    QVERIFY2(db.open(), qPrintable(db.lastError().text()));
    QSqlQuery q;
    QVERIFY(q.exec("CREATE TABLE Размеры (id INTEGER PRIMARY KEY, обозначение TEXT, р1 REAL)"));
    QVERIFY(q.prepare("INSERT INTO Размеры (обозначение, р1) VALUES (?, ?)"));
    for (const auto &[designation, d] : {std::pair{"Сверло №2", 2.5}, std::pair{"Сверло №3", 3.25}}) {
        q.addBindValue(QString(designation));
        q.addBindValue(d);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    }
}

void QtToolchainCheck::sqliteThroughItsDriver()
{
    QSqlQuery q;
    QVERIFY(q.exec("SELECT обозначение, р1, sqlite_version(), json_valid('{}') FROM Размеры WHERE id = 1"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QString("Сверло №2"));
    QCOMPARE(q.value(1).toDouble(), 2.5);
    QVERIFY(q.value(2).toString().startsWith("3."));
    QCOMPARE(q.value(3).toInt(), 1);
}

void QtToolchainCheck::tableViewDrawsTheRows()
{
    QSqlQueryModel model;
    model.setQuery("SELECT id, обозначение, р1 FROM Размеры ORDER BY id");
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.data(model.index(1, 1)).toString(), QString("Сверло №3"));

    QTableView view;
    view.setModel(&model);
    view.resize(400, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const QRect cell = view.visualRect(model.index(1, 1));
    QVERIFY(!cell.isEmpty());
    const QImage shot = view.viewport()->grab(cell).toImage();
    QVERIFY2(darkPixels(shot) > 20, "the cell's text was not drawn");
    // Drawn with a real font, not the boxes of missing glyphs.
    const QFontMetrics metrics(view.font());
    for (char32_t c : {U'С', U'в', U'№', U'3'}) QVERIFY2(metrics.inFontUcs4(c), qPrintable(view.font().family()));
}

void QtToolchainCheck::messageBoxRunsAndCloses()
{
    QMessageBox box(QMessageBox::Warning, "Вирдал", "Не удалось соединиться с AutoCAD.", QMessageBox::Ok);
    bool seen = false;
    QTimer::singleShot(0, [&] {
        seen = box.isVisible() && box.text() == "Не удалось соединиться с AutoCAD.";
        box.button(QMessageBox::Ok)->click();
    });
    // A box that never came up must fail here, not hang the run.
    QTimer::singleShot(20000, &box, [&] { box.done(-1); });
    QCOMPARE(box.exec(), int(QMessageBox::Ok));
    QVERIFY(seen);
}

void QtToolchainCheck::pngFromLibpngReadByQt()
{
    const int w = 4, h = 3;
    QByteArray file;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    QVERIFY(png && info);
    if (setjmp(png_jmpbuf(png))) QFAIL("libpng failed");
    png_set_write_fn(png, &file, writePng, flushPng);
    png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(w * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) row[x * 3] = png_byte(x * 60), row[x * 3 + 1] = png_byte(y * 100), row[x * 3 + 2] = 7;
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);

    QImage image;
    QVERIFY(image.loadFromData(file, "PNG"));
    QCOMPARE(image.size(), QSize(w, h));
    QCOMPARE(image.pixel(3, 2), qRgb(180, 200, 7));
}

void QtToolchainCheck::freetypeMeasuresCyrillic()
{
    const QString font = QCoreApplication::applicationDirPath() + "/fonts/DejaVuSans.ttf";
    QVERIFY2(QFile::exists(font), qPrintable(font));
    FT_Library lib;
    QCOMPARE(FT_Init_FreeType(&lib), 0);
    FT_Face face;
    QCOMPARE(FT_New_Face(lib, QDir::toNativeSeparators(font).toLocal8Bit().constData(), 0, &face), 0);
    QCOMPARE(FT_Set_Char_Size(face, 0, 12 * 64, 72, 72), 0);
    QVERIFY(FT_Get_Char_Index(face, U'Д') != 0);
    QCOMPARE(FT_Load_Char(face, U'Д', FT_LOAD_DEFAULT), 0);
    const long advance = face->glyph->advance.x;
    QVERIFY(advance > 4 * 64 && advance < 12 * 64);
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
}

void QtToolchainCheck::libmdbReadsCyrillicNames()
{
    QTemporaryDir dir;
    const QString copy = dir.filePath("sverla.mdb");
    QVERIFY(QFile::copy(QCoreApplication::applicationDirPath() + "/data/sverla.mdb", copy));
    MdbHandle *mdb = mdb_open(QDir::toNativeSeparators(copy).toLocal8Bit().constData(), MDB_NOFLAGS);
    QVERIFY(mdb);
    std::unique_ptr<MdbHandle, void (*)(MdbHandle *)> closer(mdb, mdb_close);
    QVERIFY(mdb_read_catalog(mdb, MDB_TABLE));
    QStringList tables;
    for (unsigned i = 0; i < mdb->num_catalog; ++i) {
        auto *entry = static_cast<MdbCatalogEntry *>(g_ptr_array_index(mdb->catalog, i));
        if (entry->object_type == MDB_TABLE) tables << QString::fromUtf8(entry->object_name);
    }
    QVERIFY2(tables.contains("Размеры") && tables.contains("Детали"), qPrintable(tables.join(", ")));

    QByteArray name = QString("Размеры").toUtf8();
    MdbTableDef *table = mdb_read_table_by_name(mdb, name.data(), MDB_TABLE);
    QVERIFY(table);
    QVERIFY(mdb_read_columns(table));
    QStringList columns;
    for (unsigned i = 0; i < table->num_cols; ++i)
        columns << QString::fromUtf8(static_cast<MdbColumn *>(g_ptr_array_index(table->columns, i))->name);
    QVERIFY2(columns.contains("р1") && columns.contains("р14"), qPrintable(columns.join(", ")));
    mdb_rewind_table(table);
    int rows = 0;
    while (mdb_fetch_row(table)) ++rows;
    QCOMPARE(rows, 3);
    mdb_free_tabledef(table);
}

void QtToolchainCheck::dxflibWritesAFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("check.dxf");
    {
        DL_Dxf dxf;
        std::unique_ptr<DL_WriterA> out(dxf.out(QDir::toNativeSeparators(path).toLocal8Bit().constData(), DL_Codes::AC1015));
        QVERIFY(out);
        dxf.writeHeader(*out);
        out->sectionEnd();
        out->dxfEOF();
        out->close();
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    QVERIFY(text.contains("AC1015"));
    QVERIFY(text.trimmed().endsWith("EOF"));
}

QTEST_MAIN(QtToolchainCheck)
#include "QtToolchainCheck.moc"
