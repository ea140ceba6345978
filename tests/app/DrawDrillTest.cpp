// The draw command and virdal-cli script on a real SQLite catalogue: what
// reaches the CAD link, and that nothing does when the drill cannot be drawn.

#include "tests/support/CliRun.h"
#include "app/DrawDrill.h"
#include "drawing/DrawingScript.h"
#include "acad/ScriptFileLink.h"
#include "sizing/SizeCalculation.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace virdal {
namespace {

class RecordingLink : public CadLink {
 public:
  std::vector<std::string> calls;
  void ConnectAutoCad() override { calls.push_back("connect"); }
  void ShowAutoCad() override { calls.push_back("show"); }
  void AddDocument(const std::string& path) override { calls.push_back("add " + path); }
  void SendCommand(const std::string& script) override { calls.push_back("send " + script); }
  void CloseAutoCad() override { calls.push_back("close"); }
  void NameDrawing(const std::string& name) override { calls.push_back("name " + name); }
};

class DrawDrillTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    db = dir.filePath("sverla.db");
    catalogue = OpenCatalogue(db);
    id = catalogue->appendDrill(CalculateSizes(2.5, 14)).id;
  }
  void Exec(const QString& sql) {
    QSqlQuery q(catalogue->database());
    ASSERT_TRUE(q.exec(sql)) << sql.toStdString();
  }
  // The script of the reference drill (2,5 × 14) in a layout, the default's when not named.
  std::string Expected(DrawingLayout layout = kDefaultDrawingLayout) const {
    const NewPartsRow row = MakeNewPartsRow(1, id);
    return BuildChosenDrawing(CalculateSizes(2.5, 14),
                              {row.обозначение_детали, row.наименование_детали,
                               row.наименование_и_марка_материала, row.код_материала, row.масса_детали},
                              ',', layout)
        .script;
  }
  QTemporaryDir dir;
  QString db;
  std::unique_ptr<Catalogue> catalogue;
  int id = 0;
};

TEST_F(DrawDrillTest, DeliversTheStoredDrillInOneCall) {
  RecordingLink link;
  const std::string script = DrawDrill(*catalogue, id, link);
  EXPECT_EQ(script, Expected());
  // The drawing is named by the drill's designation before anything is sent.
  EXPECT_EQ(link.calls, (std::vector<std::string>{"name 000.000-01", "connect", "show",
                                                  "add " + TemplatePath(), "send " + Expected()}));
  // Drawing the same drill again gives the same bytes.
  RecordingLink again;
  EXPECT_EQ(DrawDrill(*catalogue, id, again), script);
  // A drill without a designation is named by its id.
  Exec(QString("UPDATE \"Детали\" SET \"обозначение_детали\" = '' WHERE id = %1").arg(id));
  RecordingLink unnamed;
  DrawDrill(*catalogue, id, unnamed);
  ASSERT_FALSE(unnamed.calls.empty());
  EXPECT_EQ(unnamed.calls.front(), "name id" + std::to_string(id));
}

TEST_F(DrawDrillTest, NothingIsSentWhenTheDrillCannotBeDrawn) {
  {
    RecordingLink link;
    EXPECT_THROW(DrawDrill(*catalogue, id + 1, link), CatalogueError);
    EXPECT_TRUE(link.calls.empty());
  }
  Exec(QString("UPDATE \"Детали\" SET \"масса_детали\" = '0,1' || char(13) || '_.erase' "
               "WHERE id = %1").arg(id));
  {
    RecordingLink link;
    try {
      DrawDrill(*catalogue, id, link);
      ADD_FAILURE() << "a carriage return in a part text was accepted";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find("масса_детали"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(link.calls.empty());
  }
  Exec(QString("UPDATE \"Детали\" SET \"масса_детали\" = NULL WHERE id = %1").arg(id));
  {
    RecordingLink link;
    EXPECT_THROW(DrawDrill(*catalogue, id, link), CatalogueError);
    EXPECT_TRUE(link.calls.empty());
  }
}

TEST_F(DrawDrillTest, CliWritesTheExactScriptOrTheScriptFile) {
  catalogue.reset();  // the command opens the catalogue itself
  const test::CliResult r = test::RunCli({"--db", db, "script", "--id", QString::number(id)});
  ASSERT_EQ(r.status, 0) << r.err.toStdString();
  EXPECT_EQ(r.outBytes.toStdString(), Expected());

  const QString scr = dir.filePath("сверло.scr");
  const test::CliResult f = test::RunCli({"--db", db, "script", "--id", QString::number(id), "--scr", scr,
                           "--encoding", "cp1251"});
  ASSERT_EQ(f.status, 0) << f.err.toStdString();
  EXPECT_TRUE(f.out.isEmpty());
  QFile file(scr);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll().toStdString(),
            ScriptFileBytes(Expected(), ScriptFileEncoding::Cp1251));
}

TEST_F(DrawDrillTest, CliRefusesWithOneLineAndWritesNothing) {
  Exec(QString("UPDATE \"Детали\" SET \"наименование_детали\" = 'Свер' || char(10) || 'ло' "
               "WHERE id = %1").arg(id));
  catalogue.reset();
  const QString scr = dir.filePath("s.scr");
  for (const QStringList& extra : {QStringList{}, QStringList{"--scr", scr}}) {
    const test::CliResult r = test::RunCli(QStringList{"--db", db, "script", "--id", QString::number(id)} + extra);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("наименование_детали")) << r.err.toStdString();
  }
  EXPECT_FALSE(QFile::exists(scr));
  EXPECT_EQ(test::RunCli({"--db", db, "script", "--id", "99"}).status, 1);
}

// check prints the violations one a line and fails on a gross one; script
// and check take the layout, fitted by default; the classic sheet of the
// reference drill shows the faults of its lines against its own dimensions,
// so auto too draws it fitted.
TEST_F(DrawDrillTest, CliChecksTheSheetInEachLayout) {
  const int large = catalogue->appendDrill(CalculateSizes(6, 36)).id;
  catalogue.reset();
  const QString ref = QString::number(id), big = QString::number(large);

  const test::CliResult classic = test::RunCli({"--db", db, "check", "--id", big, "--layout", "classic"});
  EXPECT_EQ(classic.status, 1) << classic.err.toStdString();
  const QStringList lines = classic.out.trimmed().split('\n');
  EXPECT_GT(lines.size(), 1);
  for (const QString& l : lines)
    EXPECT_TRUE(l.startsWith("грубое: ") || l.startsWith("строгое: ")) << l.toStdString();
  EXPECT_TRUE(classic.err.contains("раскладка classic")) << classic.err.toStdString();

  const test::CliResult reference = test::RunCli({"--db", db, "check", "--id", ref, "--layout", "classic"});
  EXPECT_EQ(reference.status, 1);
  for (const char* fault : {"размер не по чертежу — вид B: размер «45°±20» #", "начерчено 36,4°, в тексте 45°",
                            "размер не по чертежу — вид B: размер «Ø2,5 -0.003» #", "начерчено 4,92 мм",
                            "размер не по чертежу — сечение Б-Б: размер «60°±1°» #", "начерчено 45°",
                            "грубое: сечение без штриховки — сечение A-A",
                            "грубое: сечение без штриховки — сечение Б-Б", "грубое: контур не замкнут — главный вид"})
    EXPECT_TRUE(reference.out.contains(QString::fromUtf8(fault))) << fault << " not in\n" << reference.out.toStdString();

  // Placed by the layout, the fitted sheet breaks no placement rule: what its
  // check may still name is what its views draw.
  for (const QStringList& layout : {QStringList{}, QStringList{"--layout", "fitted"}, QStringList{"--layout", "auto"}})
    for (const QString& drill : {ref, big}) {
      const test::CliResult fitted = test::RunCli(QStringList{"--db", db, "check", "--id", drill} + layout);
      EXPECT_TRUE(fitted.err.contains("раскладка fitted")) << fitted.err.toStdString();
      for (const QString& l : fitted.out.split('\n', Qt::SkipEmptyParts)) {
        bool drawn = false;
        for (const char* rule : {"контур не замкнут", "контур пересекает себя", "размер не по чертежу",
                                 "сечение без штриховки", "знак сечения не на месте",
                                 "сверло не может быть таким, как на чертеже — "})
          drawn = drawn || l.startsWith(QString::fromUtf8("грубое: ") + QString::fromUtf8(rule));
        EXPECT_TRUE(drawn) << l.toStdString();
      }
      EXPECT_EQ(fitted.status, fitted.out.isEmpty() ? 0 : 1);
    }
  // 6 × 36: R р8 larger than the step from the blade to the neck. The check
  // names the model's finding first, in every layout; the drawing is made.
  for (const QString& layout : {QString("classic"), QString("fitted")}) {
    const test::CliResult r = test::RunCli({"--db", db, "check", "--id", big, "--layout", layout});
    EXPECT_TRUE(r.out.startsWith(QString::fromUtf8("грубое: сверло не может быть таким, как на чертеже — R р8 = 3,32 "
                                                   "больше ступени 2,693 между пером и шейкой")))
        << r.out.toStdString();
  }
  const test::CliResult chosen = test::RunCli({"--db", db, "check", "--id", ref, "--layout", "auto"});
  EXPECT_TRUE(chosen.err.contains("выбрана автоматически")) << chosen.err.toStdString();

  const test::CliResult defaultScript = test::RunCli({"--db", db, "script", "--id", ref});
  const test::CliResult classicScript = test::RunCli({"--db", db, "script", "--id", ref, "--layout", "classic"});
  EXPECT_EQ(defaultScript.out.toStdString(), Expected(DrawingLayout::Fitted));
  EXPECT_EQ(classicScript.out.toStdString(), Expected(DrawingLayout::Classic));
  EXPECT_EQ(classicScript.out.toStdString(), BuildDrawingScript(CalculateSizes(2.5, 14), [&] {
              const NewPartsRow row = MakeNewPartsRow(1, id);
              return PartTexts{row.обозначение_детали, row.наименование_детали, row.наименование_и_марка_материала,
                               row.код_материала, row.масса_детали};
            }()));
  const test::CliResult fittedScript = test::RunCli({"--db", db, "script", "--id", big, "--layout", "fitted"});
  ASSERT_EQ(fittedScript.status, 0);
  EXPECT_TRUE(fittedScript.out.contains("_.erase\r_w\r818.6,25.6\r835.4,39.4\r\r")) << "the scale cell";

  const test::CliResult bad = test::RunCli({"--db", db, "check", "--id", ref, "--layout", "neat"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_TRUE(bad.err.contains("classic, fitted или auto")) << bad.err.toStdString();
}

}  // namespace
}  // namespace virdal

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
