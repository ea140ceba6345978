// The engine behind the CAD link, and virdal-cli draw on a real catalogue.

#include "CadTestSupport.h"
#include "Dxf.h"
#include "EngineLink.h"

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
#endif

}  // namespace
}  // namespace virdal::cad::test
