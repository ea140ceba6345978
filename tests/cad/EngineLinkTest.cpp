// The engine behind the CAD link, and virdal-cli draw on a real catalogue.

#include "CadTestSupport.h"
#include "Dxf.h"
#include "EngineLink.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace virdal::cad::test {
namespace {

std::string CopyTemplateInto(const TempDir& dir) {
  std::filesystem::copy_file(SourceDir() / "assets" / kTemplateFileName, dir.path() / kTemplateFileName);
  return dir.file("Shablon.dwt");  // what the program hands every CAD link
}

TEST(EngineLink, DrawsTheScriptOnADocumentFromTheTemplateBesideTheDwt) {
  TempDir dir;
  EngineLink link;
  EXPECT_THROW(link.SendCommand("_.line\r0,0\r1,1\r\r"), std::runtime_error);
  DeliverScript(link, CopyTemplateInto(dir), RealScript());
  ASSERT_NE(link.document(), nullptr);
  EXPECT_EQ(link.templateFile(), dir.file("Shablon.dxf"));
  EXPECT_EQ(CountScriptEntities(*link.document())["Razmery Dimension"], 14);
  ASSERT_EQ(link.messages().size(), 1u);
  EXPECT_NE(link.messageText().find("«_v»"), std::string::npos);
  // A new document starts again from the template.
  link.AddDocument(dir.file("Shablon.dwt"));
  EXPECT_EQ(link.document()->entities.size(), link.document()->templateEntities);
  EXPECT_TRUE(link.messages().empty());
  link.CloseAutoCad();
  EXPECT_EQ(link.document(), nullptr);
}

TEST(EngineLink, AMissingTemplateIsNamed) {
  TempDir dir;
  EngineLink link;
  link.ConnectAutoCad();
  try {
    link.AddDocument(dir.file("Shablon.dwt"));
    FAIL();
  } catch (const DxfError& e) {
    EXPECT_NE(std::string(e.what()).find(dir.file("Shablon.dxf")), std::string::npos) << e.what();
  }
  EXPECT_EQ(link.document(), nullptr);
}

#ifdef VIRDAL_CLI
int Cli(const TempDir& dir, const std::string& args) {
  const std::string cmd = "cd '" + dir.path().string() + "' && '" + VIRDAL_CLI + "' --db drills.db " + args;
  const int status = std::system(cmd.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string FileText(const std::string& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(CliDraw, WritesTheDrawingAndTheMessages) {
  TempDir dir;
  ASSERT_EQ(Cli(dir, "design --diameter 2,5 --depth 14 >/dev/null 2>&1"), 0);
  ASSERT_EQ(Cli(dir, "draw --id 1 -o drill.dxf --messages 2>messages.txt"), 0) << FileText(dir.file("messages.txt"));
  const std::string messages = FileText(dir.file("messages.txt"));
  EXPECT_EQ(std::count(messages.begin(), messages.end(), '\n'), 1) << messages;
  EXPECT_NE(messages.find("DIMALIGNED"), std::string::npos) << messages;
  const Drawing d = ReadDxf(dir.file("drill.dxf"));
  std::map<std::string, int> dims;
  for (const Entity& e : d.entities) ++dims[e.layer + " " + KindName(e)];
  EXPECT_EQ(dims["Razmery Dimension"], 14);
  EXPECT_EQ(dims["Osnovnie Line"], 59);

  // Wrong requests fail with a message and leave no file.
  EXPECT_NE(Cli(dir, "draw --id 1 -o drill.xyz 2>/dev/null"), 0);
  EXPECT_FALSE(std::filesystem::exists(dir.file("drill.xyz")));
  EXPECT_NE(Cli(dir, "draw --id 99 -o other.dxf 2>/dev/null"), 0);
  EXPECT_FALSE(std::filesystem::exists(dir.file("other.dxf")));
}

TEST(CliDraw, ManyDrillsIntoAFolderOrOneAlbum) {
  TempDir dir;
  for (const char* hole : {"2,5 --depth 14", "10 --depth 50", "3 --depth 20"})
    ASSERT_EQ(Cli(dir, std::string("design --diameter ") + hole + " >/dev/null 2>&1"), 0);
  ASSERT_EQ(Cli(dir, "draw --all -o 'чертежи сверл/' --format dxf >written.txt 2>err.txt"), 0)
      << FileText(dir.file("err.txt"));
  const std::string folder = dir.file("чертежи сверл");
  // Each file is reported as it is written, so in the order the threads finish.
  ASSERT_EQ(std::system(("sort -o '" + dir.file("written.txt") + "' '" + dir.file("written.txt") + "'").c_str()), 0);
  EXPECT_EQ(FileText(dir.file("written.txt")), "1\t" + folder + "/000.000-01.dxf\n2\t" + folder +
                                                  "/000.000-02.dxf\n3\t" + folder + "/000.000-03.dxf\n");
  EXPECT_NE(FileText(dir.file("err.txt")).find("Чертежей в папке «чертежи сверл/»: 3"), std::string::npos)
      << FileText(dir.file("err.txt"));
  // The very file a single drawing writes.
  ASSERT_EQ(Cli(dir, "draw --id 2 -o single.dxf"), 0);
  EXPECT_EQ(FileText(folder + "/000.000-02.dxf"), FileText(dir.file("single.dxf")));
  // --layout holds for the batch as for one drawing: 10 × 50 is fitted by
  // auto, classic when asked.
  ASSERT_EQ(Cli(dir, "draw --ids 2 -o classic/ --format dxf --layout classic >/dev/null 2>&1"), 0);
  ASSERT_EQ(Cli(dir, "draw --id 2 -o classic.dxf --layout classic"), 0);
  EXPECT_EQ(FileText(dir.file("classic/000.000-02.dxf")), FileText(dir.file("classic.dxf")));
  EXPECT_NE(FileText(dir.file("classic.dxf")), FileText(dir.file("single.dxf")));

  ASSERT_EQ(Cli(dir, "draw --ids 3,1 -o album.pdf >/dev/null 2>&1"), 0);
  ASSERT_EQ(std::system(("pdfinfo '" + dir.file("album.pdf") + "' >'" + dir.file("info.txt") + "'").c_str()), 0);
  EXPECT_NE(FileText(dir.file("info.txt")).find("Pages:           2\n"), std::string::npos)
      << FileText(dir.file("info.txt"));

  // A drill that cannot be drawn is named; the others are drawn.
  ASSERT_EQ(std::system(("sqlite3 '" + dir.file("drills.db") +
                         "' 'UPDATE \"Размеры\" SET \"р5\" = NULL WHERE id = 2'").c_str()), 0);
  EXPECT_EQ(Cli(dir, "draw --all -o again --format svg >/dev/null 2>err.txt"), 1);
  const std::string err = FileText(dir.file("err.txt"));
  EXPECT_NE(err.find("id=2 «000.000-02»: в таблице «Размеры» не задан размер «р5»"), std::string::npos) << err;
  EXPECT_TRUE(std::filesystem::exists(dir.file("again/000.000-01.svg")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("again/000.000-02.svg")));
  EXPECT_TRUE(std::filesystem::exists(dir.file("again/000.000-03.svg")));

  // Command lines that do not say what to draw, or where, write nothing.
  for (const char* bad : {"--all --ids 1 -o x/ --format dxf", "--all -o x/", "--id 1 -o x/ --format dxf",
                          "--all -o x.pdf --format pdf", "--all -o x/ --format dxf --dpi 100",
                          "--ids 5-1 -o x/ --format dxf", "--all -o x/ --format bmp",
                          "--all -o x/ --format dxf --messages", "--ids 1,x -o x.pdf",
                          "--all -o x/ --format dxf --layout neat"}) {
    EXPECT_EQ(Cli(dir, std::string("draw ") + bad + " 2>err.txt"), 1) << bad;
    const std::string told = FileText(dir.file("err.txt"));
    EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1) << bad << ": " << told;
    EXPECT_FALSE(std::filesystem::exists(dir.file("x"))) << bad;
    EXPECT_FALSE(std::filesystem::exists(dir.file("x.pdf"))) << bad;
  }
}
#endif

}  // namespace
}  // namespace virdal::cad::test
