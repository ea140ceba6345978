// The command lines of the Windows programs under Wine. virdal-cli.exe: in a
// console whose code page is 866, as cmd has it on a Russian Windows, its
// Russian lines read right; into a pipe or a file it writes the UTF-8 bytes
// of the Linux build. virdal.exe, which has no console: a wrong command line
// is shown in a message box.

#include "tests/common/FileTestSupport.h"
#include "tests/win/WineTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace virdal::test;

const fs::path kProgram = fs::path(VIRDAL_WIN_PROGRAM_BUILD) / "program";
const fs::path kState = VIRDAL_WINE_STATE;
const fs::path kWinDir = VIRDAL_WIN_DIR;
const fs::path kCli = VIRDAL_CLI;
const fs::path kWinBuild = VIRDAL_WIN_BUILD;  // the cross build of the test programs

#define REQUIRE_PROGRAM()                                                                          \
  do {                                                                                             \
    if (!fs::exists(kProgram / "virdal-cli.exe"))                                                  \
      GTEST_SKIP() << "the Windows program is not built (Qt for Windows: scripts/build-qt-mingw.sh)"; \
    ASSERT_TRUE(fs::exists(kState)) << "no Wine prefix: " << kState;                               \
  } while (0)

std::string NoCarriageReturns(std::string s) {
  s.erase(std::remove(s.begin(), s.end(), '\r'), s.end());
  return s;
}

// The lines a terminal shows of `raw`: the console's escape sequences and
// carriage returns left out, trailing blanks cut.
std::vector<std::string> ShownLines(const std::string& raw) {
  const std::regex escapes("\x1b\\[[0-9;?]*[A-Za-z]|\x1b\\][^\x07]*\x07");
  std::vector<std::string> lines;
  for (std::string line : Lines(NoCarriageReturns(std::regex_replace(raw, escapes, "")))) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

Outcome Linux(const std::string& args, const fs::path& scratch) {
  return RunShell(Quote(kCli.string()) + " " + args, scratch);
}

TEST(WineConsole, RussianReadsRightInACodePage866Console) {
  REQUIRE_PROGRAM();
  TempDir dir;
  // Written to the console as bytes, UTF-8 shows as code page 866 garbles
  // it: the console does decode with 866.
  WriteAll(dir.path / "probe.txt", "Проверка\r\n");
  // A pseudo-terminal makes Wine give cmd and its programs a console.
  const std::string console =
      "chcp 866 >nul & type " + WinPath(dir.path / "probe.txt") + " & virdal-cli.exe -h & virdal-cli.exe --db";
  WriteAll(dir.path / "run.sh",
           ". " + Quote((kWinDir / "wine-env.sh").string()) + "\nvirdal_wine_env " + Quote(kState.string()) +
               "\ncd " + Quote(kProgram.string()) +
               "\nexec timeout -k 10 120 script -qec 'stty cols 250 rows 300; wine cmd /c \"" + console +
               "\"' /dev/null </dev/null\n");
  const Outcome run = RunShell("bash " + Quote((dir.path / "run.sh").string()), dir.path);
  const std::vector<std::string> shown = ShownLines(run.out + run.err);
  const auto has = [&](const std::string& line) { return std::find(shown.begin(), shown.end(), line) != shown.end(); };
  std::string all;
  for (const auto& l : shown) all += l + "\n";

  ASSERT_FALSE(has("Проверка")) << "the console does not use code page 866:\n" << all;
  // Every line of the help, in order, as the Linux build prints it.
  auto at = shown.begin();
  for (const std::string& line : ShownLines(Linux("-h", dir.path).out)) {
    at = std::find(at, shown.end(), line);
    ASSERT_NE(at, shown.end()) << "missing: «" << line << "» in:\n" << all;
  }
  EXPECT_TRUE(has("virdal-cli: после --db нужно значение: путь к файлу каталога или адрес postgresql://…")) << all;
}

TEST(WineConsole, PipesAndFilesGetTheUtf8Bytes) {
  REQUIRE_PROGRAM();
  TempDir dir;
  const auto windows = [&](const std::string& args) {
    return RunShell("cd " + Quote(kProgram.string()) + " && " + Quote((kWinDir / "wine-run.sh").string()) + " " +
                        Quote(kState.string()) + " 120 virdal-cli.exe " + args,
                    dir.path);
  };
  const Outcome help = Linux("-h", dir.path);
  ASSERT_EQ(help.status, 0);
  for (const char* spelling : {"-h", "/?"}) {
    const Outcome w = windows(spelling);
    EXPECT_EQ(w.status, 0) << spelling;
    EXPECT_EQ(NoCarriageReturns(w.out), help.out) << spelling;
  }
  const Outcome missing = windows("--db");
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(NoCarriageReturns(missing.err), Linux("--db", dir.path).err);
}

// The message boxes of virdal.exe on a virtual display, in a Wine prefix of
// its own (the shared one has its desktop without a display).
TEST(WineWindows, AWrongCommandLineIsShownInAMessageBox) {
  REQUIRE_PROGRAM();
  TempDir dir;
  const std::string check = Quote(WinPath(kWinBuild / "message-box-check.exe"));
  const std::string program = Quote(WinPath(kProgram / "virdal.exe"));
  const std::string run = Quote((kWinDir / "wine-run.sh").string()) + " \"$state\" 100 " + check + " " + program;
  WriteAll(dir.path / "run.sh",
           "state=" + Quote((dir.path / "prefix.path").string()) + "\n" +
               Quote((kWinDir / "wine-prefix.sh").string()) + " setup \"$state\" >/dev/null || exit 1\n" +
               "cd " + Quote(kProgram.string()) + "\n" + run + " --bogus\n" + run + " --db\n" +
               Quote((kWinDir / "wine-prefix.sh").string()) + " cleanup \"$state\" >/dev/null\n");
  const Outcome o = RunShell("VIRDAL_WINE_DISPLAY=1 timeout -k 10 280 xvfb-run -a -s '-screen 0 1280x1024x24' bash " +
                                 Quote((dir.path / "run.sh").string()),
                             dir.path);
  const std::vector<std::string> lines = Lines(o.out);
  const std::vector<std::string> expected = {
      "title: Вирдал",
      "text: Неверная командная строка: неизвестный параметр «--bogus»; допустим только --db ПУТЬ.",
      "",
      "Запуск: virdal.exe [--db ПУТЬ|postgresql://…]",
      "exit: 2",
      "title: Вирдал",
      "text: Неверная командная строка: после --db нужен путь к каталогу или postgresql://….",
      "",
      "Запуск: virdal.exe [--db ПУТЬ|postgresql://…]",
      "exit: 2",
  };
  EXPECT_EQ(NoCarriageReturns(o.out), [&] {
    std::string all;
    for (const auto& l : expected) all += l + "\n";
    return all;
  }()) << o.err;
}

}  // namespace
