// The COM link of the Windows program, run under Wine: virdal-draw.exe (the
// cross build) against acad-double.dll, the recording stand-in for
// "AutoCAD.Application". The script it sends must be, byte for byte, the one
// virdal-cli builds for the same drill.

#include "tests/common/FileTestSupport.h"
#include "tests/win/WineTestSupport.h"
#include "sizing/NumberText.h"
#include "sizing/SizeCalculation.h"
#include "sizing/Sizes.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace virdal::test;

const fs::path kWinBuild = VIRDAL_WIN_BUILD;    // the cross build's folder
const fs::path kWineState = VIRDAL_WINE_STATE;  // holds the test prefix's path
const fs::path kWineRun = VIRDAL_WINE_RUN;      // runs a program in that prefix
const fs::path kCli = VIRDAL_CLI;               // the host's virdal-cli

// The drill of diameter 2,5 and depth 14, designed by virdal-cli in a fresh
// catalogue, with the script virdal-cli builds for it and virdal-draw's input.
struct Drill {
  std::string script;
  std::string input;  // the 19 lines of INPUT.txt
};

// virdal-draw's INPUT.txt for that drill: its sizes, then its part texts.
std::string DrillInput() {
  std::string input;
  const virdal::Sizes sizes = virdal::CalculateSizes(2.5, 14);
  char buf[64];
  for (int n = 1; n <= 14; ++n) {
    std::snprintf(buf, sizeof buf, "%.17g\n", sizes.at(n));  // exact round trip
    input += buf;
  }
  const virdal::NewPartsRow parts = virdal::MakeNewPartsRow(1, 1);
  for (const std::string* t : {&parts.обозначение_детали, &parts.наименование_детали,
                               &parts.наименование_и_марка_материала, &parts.код_материала,
                               &parts.масса_детали})
    input += *t + "\n";
  return input;
}

Drill DesignDrill(const fs::path& dir) {
  const std::string db = Quote((dir / "sverla.db").string());
  const Outcome designed =
      RunShell(Quote(kCli.string()) + " --db " + db + " design --diameter 2,5 --depth 14", dir);
  EXPECT_EQ(designed.status, 0) << designed.err;
  EXPECT_NE(designed.out.find("id=1\n"), std::string::npos) << designed.out;
  // virdal-draw sends the classic script: it has no engine to lay a sheet out.
  const Outcome script = RunShell(Quote(kCli.string()) + " --db " + db + " script --id 1 --layout classic", dir);
  EXPECT_EQ(script.status, 0) << script.err;

  Drill d;
  d.script = script.out;
  // The script holds no line feed; a final one is the CLI's end of output.
  if (!d.script.empty() && d.script.back() == '\n') d.script.pop_back();
  d.input = DrillInput();
  return d;
}

struct Draw {
  Outcome outcome;
  std::vector<std::string> log;
};

// virdal-draw.exe run from `exeDir` under Wine, with the double's log in `dir`.
Draw RunDraw(const fs::path& dir, const fs::path& exeDir, const std::string& options,
             const std::string& input, const std::string& mode = {}) {
  const fs::path inputFile = dir / "INPUT.txt", log = dir / "double.log";
  WriteAll(inputFile, input);
  std::error_code ec;
  fs::remove(log, ec);
  const std::string command = "VIRDAL_ACAD_DOUBLE_LOG=" + Quote(WinPath(log)) +
                              " VIRDAL_ACAD_DOUBLE_MODE=" + Quote(mode) + " " +
                              Quote(kWineRun.string()) + " " + Quote(kWineState.string()) +
                              " 120 " + Quote((exeDir / "virdal-draw.exe").string()) + " " +
                              options + " " + Quote(WinPath(inputFile));
  Draw d;
  d.outcome = RunShell(command, dir);
  d.log = Lines(ReadAll(log));
  return d;
}

// virdal-draw.exe copied into a folder whose name has Cyrillic letters and a
// blank, so that the template path shows them.
fs::path CopyOfProgram(const fs::path& dir) {
  const fs::path exeDir = dir / "Чертежи сверл";
  fs::create_directories(exeDir);
  fs::copy_file(kWinBuild / "virdal-draw.exe", exeDir / "virdal-draw.exe");
  return exeDir;
}

class WineDraw : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    scratch_ = new TempDir;
    drill_ = new Drill(DesignDrill(scratch_->path));
    ASSERT_FALSE(drill_->script.empty());
  }
  static void TearDownTestSuite() {
    delete drill_;
    delete scratch_;
  }
  TempDir dir;
  static inline TempDir* scratch_ = nullptr;
  static inline Drill* drill_ = nullptr;
};

TEST_F(WineDraw, SendsTheWholeScriptToTheNewDrawingAfterShowingAutoCad) {
  // The script carries Cyrillic letters and carriage returns through UTF-16.
  ASSERT_NE(drill_->script.find('\r'), std::string::npos);
  ASSERT_NE(drill_->script.find("Б-Б (M20:1)"), std::string::npos);
  ASSERT_EQ(drill_->script.find('\n'), std::string::npos);

  const fs::path exeDir = CopyOfProgram(dir.path);
  const Draw d = RunDraw(dir.path, exeDir, "", drill_->input);
  ASSERT_EQ(d.outcome.status, 0) << d.outcome.err;
  EXPECT_EQ(d.outcome.err, "");

  const std::string templatePath = WinPath(exeDir) + "\\Shablon.dwt";
  EXPECT_EQ(CheckSentScripts(d.log, drill_->script, 1),
            Join({Created(1, 1), DrawCalls(1, 1, 2, templatePath), Destroyed(1, {1, 2})}));
}

TEST_F(WineDraw, SecondDrawReplacesTheReferenceAndReleasesTheFirst) {
  const Draw d = RunDraw(dir.path, kWinBuild, "--repeat 2", drill_->input);
  ASSERT_EQ(d.outcome.status, 0) << d.outcome.err;
  const std::string templatePath = WinPath(kWinBuild) + "\\Shablon.dwt";
  // The new object is made first; the previous reference goes only then.
  EXPECT_EQ(CheckSentScripts(d.log, drill_->script, 2),
            Join({Created(1, 1), DrawCalls(1, 1, 2, templatePath), Created(2, 3),
                  Destroyed(1, {1, 2}), DrawCalls(2, 2, 4, templatePath), Destroyed(2, {3, 4})}));
}

TEST_F(WineDraw, QuitAsksTheApplicationToQuitAfterTheDrawing) {
  const Draw d = RunDraw(dir.path, kWinBuild, "--quit", drill_->input);
  ASSERT_EQ(d.outcome.status, 0) << d.outcome.err;
  const std::string templatePath = WinPath(kWinBuild) + "\\Shablon.dwt";
  EXPECT_EQ(CheckSentScripts(d.log, drill_->script, 1),
            Join({Created(1, 1), DrawCalls(1, 1, 2, templatePath), QuitCalls(1), Destroyed(1, {1, 2})}));
}

TEST_F(WineDraw, QuittingAQuitAutoCadAgainFailsClearly) {
  const Draw d = RunDraw(dir.path, kWinBuild, "--quit --quit", drill_->input);
  EXPECT_EQ(d.outcome.status, 1);
  EXPECT_NE(d.outcome.err.find("закрыть AutoCAD (Application)"), std::string::npos)
      << d.outcome.err;
  EXPECT_NE(d.outcome.err.find("AutoCAD недоступен"), std::string::npos) << d.outcome.err;
  EXPECT_NE(d.outcome.err.find("0x800706BA"), std::string::npos) << d.outcome.err;
  // The second attempt is not retried: one refused call, then the releases.
  const std::vector<std::string> tail(d.log.end() - std::min<size_t>(d.log.size(), 4),
                                      d.log.end());
  EXPECT_EQ(tail, (std::vector<std::string>{
                      "GetIDsOfNames Application#1 Application -> RPC_S_SERVER_UNAVAILABLE",
                      "Destroy Document#1", "Destroy Document#2", "Destroy Application#1"}));
}

TEST_F(WineDraw, RefusedNewDrawingStopsBeforeAnythingIsSent) {
  const Draw d = RunDraw(dir.path, kWinBuild, "--quit", drill_->input, "add-fails");
  EXPECT_EQ(d.outcome.status, 1);
  // The step, the server's own text and the code it gave.
  EXPECT_NE(d.outcome.err.find("(Documents.Add)"), std::string::npos) << d.outcome.err;
  EXPECT_NE(d.outcome.err.find("Ошибка открытия файла шаблона"), std::string::npos)
      << d.outcome.err;
  EXPECT_NE(d.outcome.err.find("0x80004005"), std::string::npos) << d.outcome.err;
  EXPECT_TRUE(Contains(d.log, "Invoke Documents#1.Add METHOD"));
  EXPECT_FALSE(Contains(d.log, "ActiveDocument"));
  EXPECT_FALSE(Contains(d.log, "SendCommand"));
  EXPECT_FALSE(Contains(d.log, "Quit"));
  // Everything handed out is released all the same.
  ASSERT_FALSE(d.log.empty());
  EXPECT_EQ(d.log.back(), "Destroy Application#1");
}

TEST_F(WineDraw, FallsBackToTheRunningInstanceWhenStartingOneFails) {
  const Draw d = RunDraw(dir.path, kWinBuild, "", drill_->input, "create-fails");
  ASSERT_EQ(d.outcome.status, 0) << d.outcome.err;
  ASSERT_FALSE(d.log.empty());
  EXPECT_EQ(d.log.front(), "Create Application#1");
  EXPECT_TRUE(Contains(d.log, "CreateInstance -> CO_E_SERVER_EXEC_FAILURE (running: "
                              "Application#1 S_OK)"));
  EXPECT_TRUE(Contains(d.log, "Invoke Application#1.Visible PROPERTYPUT"));
  CheckSentScripts(d.log, drill_->script, 1);
}

TEST_F(WineDraw, BadInputReachesNoAutomationCall) {
  std::vector<std::string> lines = Lines(drill_->input);
  ASSERT_EQ(lines.size(), 19u);
  auto joined = [](std::vector<std::string> ls) {
    std::string s;
    for (const auto& l : ls) s += l + "\n";
    return s;
  };
  std::vector<std::string> commaSize = lines, shortFile = lines, carriageReturn = lines;
  commaSize[0] = "2,5";
  shortFile.pop_back();
  carriageReturn[15] = "Сверло\r_.erase";  // would type a command of its own
  const struct {
    const char* name;
    std::string input;
    const char* message;
  } cases[] = {
      {"a size with a comma", joined(commaSize), "строка 1"},
      {"18 lines", joined(shortFile), "18 строк"},
      {"a carriage return in a part text", joined(carriageReturn), "наименование детали"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Draw d = RunDraw(dir.path, kWinBuild, "", c.input);
    EXPECT_EQ(d.outcome.status, 2);
    EXPECT_NE(d.outcome.err.find(c.message), std::string::npos) << d.outcome.err;
    EXPECT_TRUE(d.log.empty()) << d.log.front();
  }
}

// Runs before the double is registered: neither a new nor a running AutoCAD.
TEST(WineUnregistered, NoAutoCadGivesTheInvalidClassStringErrorAndSendsNothing) {
  TempDir dir;
  const Draw d = RunDraw(dir.path, kWinBuild, "--quit", DrillInput());
  EXPECT_EQ(d.outcome.status, 1);
  EXPECT_NE(d.outcome.err.find("0x800401F3"), std::string::npos) << d.outcome.err;
  EXPECT_NE(d.outcome.err.find("«AutoCAD.Application» не зарегистрировано"), std::string::npos)
      << d.outcome.err;
  EXPECT_TRUE(d.log.empty());
}

// The file writer's Windows side (write-file-check.exe, the cross build of
// common/WriteFile.cpp) under Wine, in a folder where links were planted: at
// the target, at the temporary names it tries, pointing at another folder's
// file and at a name there that does not exist yet.
TEST(WineWriteFile, WritesThroughAnExclusiveTemporaryAndFollowsNoLink) {
  TempDir dir, victim;
  const fs::path precious = victim.path / "precious.txt";
  WriteAll(precious, "the victim's data");
  fs::create_symlink(precious, dir.path / "link.svg");
  fs::create_symlink(precious, dir.path / "t0");
  fs::create_symlink(victim.path / "would-appear.txt", dir.path / "t1");
  fs::create_directory(dir.path / "t2");
  TempDir scratch;
  const Outcome o = RunShell(Quote(kWineRun.string()) + " " + Quote(kWineState.string()) + " 120 " +
                            Quote((kWinBuild / "write-file-check.exe").string()) + " " +
                            Quote(WinPath(dir.path)),
                        scratch.path);
  EXPECT_EQ(o.status, 0) << o.out << o.err;
  EXPECT_EQ(Lines(o.out),
            (std::vector<std::string>{"ok new", "ok replace", "ok read-only", "ok missing folder",
                                      "ok link at the target", "ok taken temporary names", "ok catalogue СВЕРЛА.DB",
                                      "ok catalogue сверла.db-WAL", "ok catalogue Сверла.db-journal",
                                      "ok catalogue Сверла.db-shm", "ok catalogue hard.db",
                                      "ok beside the catalogue", "ok catalogue kept"}));
  EXPECT_EQ(ReadAll(precious), "the victim's data");
  EXPECT_FALSE(fs::exists(victim.path / "would-appear.txt"));
  EXPECT_FALSE(fs::is_symlink(dir.path / "link.svg"));
  EXPECT_EQ(ReadAll(dir.path / "link.svg"), "drawing");
  EXPECT_TRUE(fs::is_symlink(dir.path / "t0") && fs::is_symlink(dir.path / "t1"));
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.path)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"hard.db", "link.svg", "locked.pdf", "out.scr", "sub", "t0", "t1", "t2",
                                             "Сверла.db", "Сверла.db.dxf", "чертёж.dxf"}));
}

}  // namespace
