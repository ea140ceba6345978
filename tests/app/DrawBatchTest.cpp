// Drawings of many drills in one run on a real SQLite catalogue: the files
// are those a single drawing gives, whatever the threads; names that stay
// in their folder; failing drills named while the rest are drawn; the album
// read back by poppler and qpdf.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

#include "app/DrawBatch.h"
#include "app/DrawDrill.h"
#include "cad/Dxf.h"
#include "acad/EngineLink.h"
#include "cad/render/RenderFiles.h"
#include "sizing/SizeCalculation.h"

namespace virdal {
namespace {

QByteArray Bytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct ToolRun {
  int status = -1;
  QString out, err;
};
ToolRun Tool(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  p.waitForFinished(60000);
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
          QString::fromUtf8(p.readAllStandardError())};
}

TEST(DrawBatchNames, SafeFileNames) {
  const std::pair<const char*, const char*> cases[] = {
      {"000.000-01", "000.000-01"},
      {"Сверло 2,5", "Сверло 2,5"},
      {"../x", "__x"},
      {"..\\..\\x", "____x"},
      {"a/b", "a_b"},
      {"/etc/passwd", "_etc_passwd"},
      {"..", "_"},
      {".", "_"},
      {".hidden", "_hidden"},
      {"a..b", "a_b"},
      {"a\tb\r\n", "a_b__"},
      {"a:b*?\"<>|", "a_b______"},
      {"CON", "CON_"},
      {"con.dxf", "con_.dxf"},
      {"Lpt9", "Lpt9_"},
      {"COM1.", "COM1_"},
      {"NUL .", "NUL_"},
      {"COM10", "COM10"},
      {"CONSOLE", "CONSOLE"},
      {" name. . ", "name"},
      {"", ""},
      {"...", "_"},
      {" ", ""},
  };
  for (const auto& [from, to] : cases)
    EXPECT_EQ(SafeFileName(QString::fromUtf8(from)), QString::fromUtf8(to)) << from;
  // Long names are cut between characters, within 150 bytes of UTF-8.
  const QString longName = SafeFileName(QString(200, QChar(0x044F)));
  EXPECT_EQ(longName, QString(75, QChar(0x044F)));
  const QString emoji = SafeFileName(QString("a") + QString::fromUtf8("😀").repeated(60));
  EXPECT_LE(emoji.toUtf8().size(), 150);
  EXPECT_FALSE(emoji.back().isHighSurrogate());
}

TEST(DrawBatchNames, SharedOrEmptyDesignationsGetTheirIds) {
  const std::vector<BatchDrill> drills = {
      {1, "A"}, {2, "a"}, {3, ""}, {4, "B"}, {5, "a/b"}, {6, "a_b"}, {7, "CON"}, {8, "B"}, {9, "B-id4"}, {10, ".."}};
  const std::vector<QString> names = DrawingFileNames(drills);
  ASSERT_EQ(names.size(), drills.size());
  EXPECT_EQ(names[0], "A-id1");
  EXPECT_EQ(names[1], "a-id2");
  EXPECT_EQ(names[2], "id3");
  EXPECT_EQ(names[4], "a_b-id5");
  EXPECT_EQ(names[5], "a_b-id6");
  EXPECT_EQ(names[6], "CON_");
  EXPECT_EQ(names[7], "B-id8");
  EXPECT_EQ(names[8], "B-id4-id9");  // its own designation, met by drill 4's name
  EXPECT_EQ(names[9], "_");
  QStringList folded;
  for (const QString& n : names) folded << n.toCaseFolded();
  folded.removeDuplicates();
  EXPECT_EQ(folded.size(), static_cast<qsizetype>(names.size())) << folded.join(' ').toStdString();
}

TEST(DrawBatchNames, IdRanges) {
  EXPECT_EQ(ParseIdRanges("1-50,77"), (std::vector<IdRange>{{1, 50}, {77, 77}}));
  EXPECT_EQ(ParseIdRanges(" 3 , 5 - 7 ,5"), (std::vector<IdRange>{{3, 3}, {5, 7}, {5, 5}}));
  for (const char* bad : {"", "1,,2", "1,", "50-1", "0", "-5", "a", "1-", "1-2-3", "2.5", "99999999999"})
    EXPECT_THROW(ParseIdRanges(bad), std::invalid_argument) << bad;
}

// A catalogue of drills of different sizes.
class DrawBatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    catalogue = OpenCatalogue(dir.filePath("sverla.db"));
    const std::pair<double, double> holes[] = {{2.5, 14}, {10, 50}, {3, 20}, {1, 5},
                                               {4, 30},   {6, 40},  {1.5, 8}, {8, 12}};
    for (const auto& [d, h] : holes) ids.push_back(catalogue->appendDrill(CalculateSizes(d, h)).id);
  }
  void Exec(const QString& sql) {
    QSqlQuery q(catalogue->database());
    ASSERT_TRUE(q.exec(sql)) << sql.toStdString();
  }
  DrillSelection All() const { return {true, {}}; }
  // The drawing of one drill, made the way a single drawing is.
  std::shared_ptr<const cad::Drawing> Single(int id) {
    EngineLink link;
    DrawDrill(*catalogue, id, link);
    return link.document();
  }
  QString Out(const QString& name) const { return dir.filePath(name); }

  QTemporaryDir dir;
  std::unique_ptr<Catalogue> catalogue;
  std::vector<int> ids;
};

TEST_F(DrawBatchTest, EveryFormatGivesTheFilesOfSingleDrawingsOnManyThreads) {
  QTemporaryDir single;
  for (const DrawingFormat format : {DrawingFormat::Dxf, DrawingFormat::Svg, DrawingFormat::Png, DrawingFormat::Pdf}) {
    const QString ext = Extension(format);
    DrawBatchOptions options;
    options.format = format;
    options.threads = 5;
    options.dpi = 40;
    std::size_t calls = 0;
    const DrawBatchResult r = DrawToFolder(*catalogue, All(), Out("out-" + ext + "/new"), options,
                                           [&](std::size_t done, std::size_t total) {
                                             ++calls;
                                             EXPECT_LE(done, total);
                                             return true;
                                           });
    EXPECT_TRUE(r.failed.empty()) << r.failed.front().reason;
    EXPECT_EQ(r.threads, 5u);
    EXPECT_GE(calls, 1u);
    ASSERT_EQ(r.drawn.size(), ids.size()) << ext.toStdString();
    for (std::size_t i = 0; i < ids.size(); ++i) {
      const DrawBatchResult::Drawn& d = r.drawn[i];
      EXPECT_EQ(d.drill.id, ids[i]);
      const QString name = "000.000-0" + QString::number(i + 1) + "." + ext;
      EXPECT_EQ(d.file, QDir(Out("out-" + ext + "/new")).filePath(name));
      const std::shared_ptr<const cad::Drawing> alone = Single(ids[i]);
      const QString reference = single.filePath(name);  // the same name: SVG and PDF carry it
      if (format == DrawingFormat::Dxf) {
        cad::WriteDxf(*alone, reference.toStdString());
        EXPECT_EQ(Bytes(d.file), Bytes(reference)) << name.toStdString();
        // Read back: the title block names the drill.
        const cad::Drawing back = cad::ReadDxf(d.file.toStdString());
        bool named = false;
        for (const cad::Entity& e : back.entities)
          if (const auto* t = std::get_if<cad::Text>(&e.shape); t && t->text == d.drill.designation.toStdString())
            named = true;
        EXPECT_TRUE(named) << name.toStdString();
      } else if (format == DrawingFormat::Svg) {
        render::WriteSvg(*alone, reference);
        EXPECT_EQ(Bytes(d.file), Bytes(reference)) << name.toStdString();
      } else if (format == DrawingFormat::Png) {
        render::WritePng(*alone, reference, 40);
        EXPECT_FALSE(QImage(d.file).isNull()) << name.toStdString();
        EXPECT_EQ(Bytes(d.file), Bytes(reference)) << name.toStdString();
      } else {
        const ToolRun info = Tool("pdfinfo", {d.file});
        EXPECT_EQ(info.status, 0) << info.err.toStdString();
        EXPECT_TRUE(info.out.contains(QRegularExpression("Pages:\\s+1\\n"))) << info.out.toStdString();
        EXPECT_TRUE(info.out.contains("(A1)")) << info.out.toStdString();
        const ToolRun text = Tool("pdftotext", {d.file, "-"});
        EXPECT_TRUE(text.out.contains(d.drill.designation)) << name.toStdString();
      }
    }
  }
}

TEST_F(DrawBatchTest, NamesStayInTheFolder) {
  Exec("DROP INDEX \"Детали_обозначение\"");  // two drills of one designation, as made before the index
  Exec(QString("UPDATE \"Детали\" SET \"обозначение_детали\" = '../x' WHERE id = %1").arg(ids[2]));
  Exec(QString("UPDATE \"Детали\" SET \"обозначение_детали\" = '000.000-01' WHERE id = %1").arg(ids[1]));
  Exec(QString("UPDATE \"Детали\" SET \"обозначение_детали\" = '' WHERE id = %1").arg(ids[3]));
  Exec(QString("UPDATE \"Детали\" SET \"обозначение_детали\" = 'nul' WHERE id = %1").arg(ids[4]));
  DrawBatchOptions options;
  const DrawBatchResult r = DrawToFolder(*catalogue, {false, {{ids[0], ids[4]}}}, Out("out"), options);
  EXPECT_TRUE(r.failed.empty());
  QStringList files = QDir(Out("out")).entryList(QDir::Files);
  files.sort();
  EXPECT_EQ(files.join(' ').toStdString(),
            QString("000.000-01-id%1.dxf 000.000-01-id%2.dxf __x.dxf id%3.dxf nul_.dxf")
                .arg(ids[0]).arg(ids[1]).arg(ids[3]).toStdString());
  EXPECT_FALSE(QFile::exists(Out("x.dxf")));
  // An earlier file of a name is replaced.
  EXPECT_TRUE(DrawToFolder(*catalogue, {false, {{ids[2], ids[2]}}}, Out("out"), options).failed.empty());
  EXPECT_EQ(QDir(Out("out")).entryList(QDir::Files).size(), 5);
}

TEST_F(DrawBatchTest, FailingDrillsAreNamedAndTheRestAreDrawn) {
  // One with a text that would end a CAD answer early (refused when its
  // script is built, on a worker), one without a size (refused when read).
  Exec(QString("UPDATE \"Детали\" SET \"масса_детали\" = '0,1' || char(13) || '_.erase' WHERE id = %1").arg(ids[1]));
  Exec(QString("UPDATE \"Размеры\" SET \"р5\" = NULL WHERE id = %1").arg(ids[3]));
  const DrillSelection selection{false, {{ids[0], ids[4]}, {999, 999}, {500, 600}}};
  DrawBatchOptions options;
  options.threads = 3;
  const DrawBatchResult r = DrawToFolder(*catalogue, selection, Out("out"), options);
  ASSERT_EQ(r.failed.size(), 4u);
  EXPECT_EQ(r.failed[0].drill.id, ids[1]);
  EXPECT_EQ(r.failed[0].drill.designation, "000.000-02");
  EXPECT_NE(r.failed[0].reason.find("масса_детали"), std::string::npos) << r.failed[0].reason;
  EXPECT_EQ(r.failed[1].drill.id, ids[3]);
  EXPECT_EQ(r.failed[1].drill.designation, "000.000-04");
  EXPECT_NE(r.failed[1].reason.find("р5"), std::string::npos) << r.failed[1].reason;
  EXPECT_EQ(r.failed[2].drill.id, 999);
  EXPECT_NE(r.failed[2].reason.find("нет его строки"), std::string::npos) << r.failed[2].reason;
  EXPECT_EQ(r.failed[3].drill.id, 0);
  EXPECT_NE(r.failed[3].reason.find("от 500 до 600"), std::string::npos) << r.failed[3].reason;
  ASSERT_EQ(r.drawn.size(), 3u);
  for (const auto& d : r.drawn) EXPECT_TRUE(QFile::exists(d.file));
  EXPECT_EQ(QDir(Out("out")).entryList(QDir::Files).size(), 3);

  // The album takes the pages that could be made, in the order asked for.
  const QString album = Out("альбом.pdf");
  const DrawBatchResult a =
      DrawAlbum(*catalogue, {false, {{ids[2], ids[2]}, {ids[0], ids[1]}, {ids[5], ids[5]}}}, album, options);
  ASSERT_EQ(a.failed.size(), 1u);
  EXPECT_EQ(a.failed[0].drill.id, ids[1]);
  ASSERT_EQ(a.drawn.size(), 3u);
  const ToolRun info = Tool("pdfinfo", {album});
  EXPECT_EQ(info.status, 0);
  EXPECT_TRUE(info.err.isEmpty()) << info.err.toStdString();  // poppler repairs nothing
  EXPECT_TRUE(info.out.contains(QRegularExpression("Pages:\\s+3\\n"))) << info.out.toStdString();
  EXPECT_TRUE(info.out.contains("(A1)")) << info.out.toStdString();
  EXPECT_TRUE(info.out.contains(QRegularExpression("Title:\\s+альбом\\n"))) << info.out.toStdString();
  const ToolRun check = Tool("qpdf", {"--check", album});
  EXPECT_EQ(check.status, 0) << check.out.toStdString() << check.err.toStdString();
  const char* order[] = {"000.000-03", "000.000-01", "000.000-06"};
  const int drillOf[] = {ids[2], ids[0], ids[5]};
  for (int page = 1; page <= 3; ++page) {
    const ToolRun text = Tool("pdftotext", {"-f", QString::number(page), "-l", QString::number(page), album, "-"});
    EXPECT_TRUE(text.out.contains(order[page - 1])) << page << ": " << text.out.toStdString();
    // Each page looks exactly as the drill's own PDF.
    const QString alone = Out(QString("alone%1.pdf").arg(page));
    render::WritePdf(*Single(drillOf[page - 1]), alone);
    const auto pixels = [&](const QString& pdf, int first) {
      const QString stem = pdf + "-px";
      Tool("pdftoppm", {"-r", "20", "-f", QString::number(first), "-l", QString::number(first), "-singlefile",
                        pdf, stem});
      return Bytes(stem + ".ppm");
    };
    const QByteArray albumPixels = pixels(album, page);
    EXPECT_FALSE(albumPixels.isEmpty());
    EXPECT_EQ(albumPixels, pixels(alone, 1)) << page;
    for (int other = 0; other < 3; ++other)
      if (other != page - 1) {
        EXPECT_FALSE(text.out.contains(order[other])) << page;
      }
  }
}

TEST_F(DrawBatchTest, ACancelKeepsWhatIsWrittenAndLeavesNoAlbum) {
  // PNG at 150 dpi: each drill takes long enough for the cancel to stop the rest.
  DrawBatchOptions options;
  options.threads = 2;
  options.format = DrawingFormat::Png;
  const DrawBatchResult r =
      DrawToFolder(*catalogue, All(), Out("out"), options, [](std::size_t, std::size_t) { return false; });
  EXPECT_TRUE(r.cancelled);
  EXPECT_LT(r.drawn.size(), ids.size());
  EXPECT_EQ(QDir(Out("out")).entryList(QDir::Files).size(), static_cast<qsizetype>(r.drawn.size()));
  for (const auto& d : r.drawn) EXPECT_TRUE(QFile::exists(d.file));

  const QString album = Out("album.pdf");
  {
    QFile earlier(album);
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("earlier");
  }
  const DrawBatchResult a = DrawAlbum(*catalogue, All(), album, options, [](std::size_t done, std::size_t) {
    return done < 2;
  });
  EXPECT_TRUE(a.cancelled);
  EXPECT_TRUE(a.drawn.empty());
  EXPECT_EQ(Bytes(album), "earlier");
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).filter("album").size(), 1);
}

TEST_F(DrawBatchTest, ABatchThatCannotStartDrawsNothing) {
  QFile file(Out("a-file"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  DrawBatchOptions options;
  EXPECT_THROW(DrawToFolder(*catalogue, All(), Out("a-file"), options), DrawBatchError);
  EXPECT_THROW(DrawAlbum(*catalogue, All(), Out("no such folder/album.pdf"), options), DrawBatchError);
  options.templateFile = Out("no-template.dxf").toStdString();
  EXPECT_THROW(DrawToFolder(*catalogue, All(), Out("out"), options), DrawBatchError);
  const auto emptyOpened = OpenCatalogue(Out("empty.db"));
  Catalogue& empty = *emptyOpened;
  EXPECT_THROW(DrawToFolder(empty, All(), Out("out"), {}), DrawBatchError);
  EXPECT_FALSE(QFile::exists(Out("out")));
}

}  // namespace
}  // namespace virdal
