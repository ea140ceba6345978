// The Windows program as its users get it, under Wine: the installer run
// silently in a fresh Wine prefix, the installed virdal-cli.exe against the
// Linux build, the installed program's windows drawing through the recording
// stand-in for "AutoCAD.Application", and the uninstaller. The ctest tests
// win.install, win.installed_*, win.uninstall run these suites in that order
// (tests/win/CMakeLists.txt).

#include "tests/common/FileTestSupport.h"
#include "common/Utf8.h"
#include "tests/win/WineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace virdal::test;

const fs::path kProgramBuild = VIRDAL_WIN_PROGRAM_BUILD;  // the program's cross build
const fs::path kState = VIRDAL_WINE_STATE;                // holds the prefix's path
const fs::path kWinDir = VIRDAL_WIN_DIR;                  // win/: the Wine scripts
const fs::path kCli = VIRDAL_CLI;                         // the Linux build's virdal-cli
const fs::path kMdbFixture = VIRDAL_MDB_FIXTURE;
const std::string kSqlite3 = VIRDAL_SQLITE3;
const fs::path kPgState = VIRDAL_WIN_PG_STATE;        // the TLS server's state folder
const fs::path kPgServerScript = VIRDAL_PG_SERVER_SCRIPT;
const std::string kPsql = VIRDAL_PSQL;

const std::string kProgramFolder = "Вирдал";
const std::string kWinInstallDir = "C:\\Program Files\\" + kProgramFolder;

fs::path Prefix() {
  const std::string text = ReadAll(kState);
  return fs::path(text.substr(0, text.find('\n')));
}
fs::path InstallDir() { return Prefix() / "drive_c" / "Program Files" / kProgramFolder; }
fs::path StartMenuShortcut() {
  return Prefix() / "drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs" / (kProgramFolder + ".lnk");
}
// The Documents folder of the prefix's user.
fs::path Documents() {
  for (const auto& e : fs::directory_iterator(Prefix() / "drive_c/users"))
    if (e.path().filename() != "Public" && fs::is_directory(e.path() / "Documents")) return e.path() / "Documents";
  return {};
}

fs::path Installer() {
  for (const auto& e : fs::directory_iterator(kProgramBuild))
    if (e.path().filename().string().starts_with("Virdal-") && e.path().string().ends_with("-setup.exe"))
      return e.path();
  return {};
}

// The tests need the program's cross build, which needs Qt for Windows.
#define REQUIRE_PROGRAM_BUILD()                                                                  \
  do {                                                                                           \
    if (!fs::exists(kProgramBuild) || Installer().empty())                                       \
      GTEST_SKIP() << "the Windows program is not built (Qt for Windows: scripts/build-qt-mingw.sh)"; \
    ASSERT_TRUE(fs::exists(kState)) << "no Wine prefix: " << kState;                             \
  } while (0)

// A Windows program run in the prefix from `cwd`; `env` goes before it.
Outcome RunWine(const std::string& program, const std::vector<std::string>& args, const fs::path& cwd,
                const std::string& env = {}, int seconds = 120) {
  std::string command = "cd " + Quote(cwd.string()) + " && env " + env + " " +
                        Quote((kWinDir / "wine-run.sh").string()) + " " + Quote(kState.string()) + " " +
                        std::to_string(seconds) + " " + Quote(program);
  for (const auto& a : args) command += " " + Quote(a);
  return RunShell(command, cwd);
}

Outcome RunLinuxCli(const std::vector<std::string>& args, const fs::path& cwd) {
  std::string command = "cd " + Quote(cwd.string()) + " && " + Quote(kCli.string());
  for (const auto& a : args) command += " " + Quote(a);
  return RunShell(command, cwd);
}

Outcome InstalledCli(const std::vector<std::string>& args, const fs::path& cwd) {
  return RunWine((InstallDir() / "virdal-cli.exe").string(), args, cwd);
}

// Every file under `root`, as relative paths.
std::set<std::string> Files(const fs::path& root) {
  std::set<std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file()) files.insert(fs::relative(e.path(), root).generic_string());
  return files;
}

// UTF-16LE (a .reg file of Windows, a shell link's texts) to UTF-8.
std::string FromUtf16(const std::string& bytes, size_t from = 0, size_t units = std::string::npos) {
  std::string out;
  const size_t end = units == std::string::npos ? bytes.size() : std::min(bytes.size(), from + 2 * units);
  for (size_t i = from; i + 1 < end; i += 2) {
    char32_t c = static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
    if (c >= 0xD800 && c < 0xDC00 && i + 3 < end) {
      const char32_t low = static_cast<unsigned char>(bytes[i + 2]) | (static_cast<unsigned char>(bytes[i + 3]) << 8);
      c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
      i += 2;
    }
    if (c == 0xFEFF) continue;
    virdal::AppendUtf8(out, c);
  }
  return out;
}

// A registry key of the prefix as `reg export` writes it (UTF-8, "\n" lines);
// empty when there is no such key.
std::string RegistryKey(const std::string& key, const fs::path& scratch) {
  const fs::path file = scratch / "key.reg";
  fs::remove(file);
  RunWine("reg", {"export", key, WinPath(file), "/y"}, scratch);
  std::string text = FromUtf16(ReadAll(file));
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  return text;
}

// One value of a registry key as `reg query` prints it ("" when there is
// none): asked alone rather than read from an export of the whole key, which
// for the fonts key (hundreds of values) was once seen to miss one.
std::string RegistryValue(const std::string& key, const std::string& name, const fs::path& scratch) {
  const Outcome o = RunWine("reg", {"query", key, "/v", name}, scratch);
  return o.status == 0 ? o.out : std::string();
}

// What a shell link (.lnk) starts and how. The target is the path of the
// link's location record, in the system's ANSI code page.
struct ShellLink {
  std::string target, description, workingDir, arguments, iconLocation;
  int iconIndex = -1;
};

ShellLink ReadShellLink(const fs::path& path) {
  const std::string b = ReadAll(path);
  auto u16 = [&](size_t at) -> uint32_t {
    return at + 1 < b.size() ? static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8) : 0;
  };
  auto u32 = [&](size_t at) -> uint32_t { return u16(at) | (u16(at + 2) << 16); };
  ShellLink link;
  if (b.size() < 0x4C || u32(0) != 0x4C) return link;
  const uint32_t flags = u32(0x14);
  link.iconIndex = static_cast<int>(u32(0x38));
  size_t at = 0x4C;
  if (flags & 0x01) at += 2 + u16(at);  // the target's item list
  if (flags & 0x02) {                   // the target's location
    const size_t path = at + u32(at + 16);
    link.target = b.substr(path, b.find('\0', path) - path);
    at += u32(at);
  }
  const bool unicode = flags & 0x80;
  // The optional texts, in this order, each present when its flag is set.
  std::string* texts[] = {&link.description, nullptr, &link.workingDir, &link.arguments, &link.iconLocation};
  const uint32_t bits[] = {0x04, 0x08, 0x10, 0x20, 0x40};
  for (int i = 0; i < 5; ++i) {
    if (!(flags & bits[i])) continue;
    const size_t n = u16(at);
    at += 2;
    std::string text = unicode ? FromUtf16(b, at, n) : b.substr(at, n);
    while (!text.empty() && text.back() == '\0') text.pop_back();
    if (texts[i]) *texts[i] = text;
    at += unicode ? 2 * n : n;
  }
  return link;
}

// Stops every program of the prefix (the program started by its shortcut).
void StopPrefix(const fs::path& scratch) {
  RunShell(Quote((kWinDir / "wine-prefix.sh").string()) + " stop " + Quote(kState.string()), scratch);
}

// A text with the line ends of Windows' text output.
std::string WindowsLines(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// Two texts the same but for numbers that differ in their last digits: the
// trigonometric functions of MinGW's C library and of glibc may round the
// last bit differently (the fitted layout's coordinates, the DXF's dimension
// geometry). Everything else, and the count of numbers, is equal.
void ExpectSameUpToLastDigits(const std::string& a, const std::string& b) {
  const auto numberAt = [](const std::string& s, size_t i) {
    const auto digit = [&](size_t k) { return k < s.size() && s[k] >= '0' && s[k] <= '9'; };
    return digit(i) || ((s[i] == '-' || s[i] == '.') && digit(i + 1));
  };
  size_t i = 0, j = 0;
  int differing = 0;
  while (i < a.size() && j < b.size()) {
    if (numberAt(a, i) && numberAt(b, j)) {
      char* endA = nullptr;
      char* endB = nullptr;
      const double u = std::strtod(a.c_str() + i, &endA), v = std::strtod(b.c_str() + j, &endB);
      const size_t nextI = endA - a.c_str(), nextJ = endB - b.c_str();
      if (a.compare(i, nextI - i, b, j, nextJ - j) != 0) {
        ASSERT_LE(std::abs(u - v), 1e-12 * std::max({1.0, std::abs(u), std::abs(v)}))
            << "at byte " << i << ": «" << a.substr(i, nextI - i) << "» and «" << b.substr(j, nextJ - j) << "»";
        ++differing;
      }
      i = nextI;
      j = nextJ;
      continue;
    }
    ASSERT_EQ(a[i], b[j]) << "at byte " << i << ": …" << a.substr(i > 40 ? i - 40 : 0, 80) << "\n and …"
                          << b.substr(j > 40 ? j - 40 : 0, 80);
    ++i;
    ++j;
  }
  EXPECT_EQ(i, a.size());
  EXPECT_EQ(j, b.size());
  EXPECT_LT(differing, 100);
}

// -- install -------------------------------------------------------------------

TEST(Install, SilentlyIntoProgramFilesWithShortcutUninstallEntryAndFont) {
  REQUIRE_PROGRAM_BUILD();
  TempDir dir;
  ASSERT_FALSE(fs::exists(InstallDir()));
  const Outcome o = RunWine(Installer().string(), {"/S"}, dir.path, {}, 300);
  ASSERT_EQ(o.status, 0) << o.out << o.err;

  // The program's folder as built, byte for byte, and the uninstaller.
  const fs::path built = kProgramBuild / "program";
  std::set<std::string> expected = Files(built);
  ASSERT_TRUE(expected.count("virdal.exe") && expected.count("virdal-cli.exe") && expected.count("virdal-draw.exe") &&
              expected.count("virdal-cli-pictures.dll") &&
              expected.count("Shablon.dxf") && expected.count("platforms/qwindows.dll") &&
              expected.count("platforms/qoffscreen.dll") && expected.count("sqldrivers/qsqlite.dll") &&
              expected.count("sqldrivers/qsqlpsql.dll") && expected.count("libpq.dll") &&
              expected.count("libssl-3-x64.dll") && expected.count("libcrypto-3-x64.dll") &&
              expected.count("translations/qtbase_ru.qm") && expected.count("osifont.ttf"));
  expected.insert("Uninstall.exe");
  EXPECT_EQ(Files(InstallDir()), expected);
  for (const std::string& f : Files(built))
    EXPECT_TRUE(ReadAll(built / f) == ReadAll(InstallDir() / f)) << f << " differs from the build";

  const ShellLink link = ReadShellLink(StartMenuShortcut());
  EXPECT_TRUE(link.target.starts_with("C:\\Program Files\\") && link.target.ends_with("\\virdal.exe"))
      << link.target;
  EXPECT_EQ(link.arguments, "--documents");
  EXPECT_EQ(link.iconLocation, kWinInstallDir + "\\virdal.exe");
  EXPECT_EQ(link.iconIndex, 0);
  EXPECT_FALSE(link.description.empty());

  const std::string entry =
      RegistryKey("HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Virdal", dir.path);
  auto value = [&](const std::string& name, const std::string& text) {
    EXPECT_NE(entry.find("\"" + name + "\"=\"" + text + "\"\n"), std::string::npos) << name << " in\n" << entry;
  };
  std::string escapedDir = kWinInstallDir;  // .reg files double each backslash
  for (size_t i = 0; (i = escapedDir.find('\\', i)) != std::string::npos; i += 2) escapedDir.insert(i, "\\");
  value("DisplayName", "Вирдал");
  value("DisplayVersion", VIRDAL_VERSION);
  value("InstallLocation", escapedDir);
  value("UninstallString", "\\\"" + escapedDir + "\\\\Uninstall.exe\\\"");
  value("QuietUninstallString", "\\\"" + escapedDir + "\\\\Uninstall.exe\\\" /S");
  value("DisplayIcon", escapedDir + "\\\\virdal.exe,0");

  // The drafting font, for AutoCAD, in the Windows fonts folder.
  EXPECT_EQ(ReadAll(Prefix() / "drive_c/windows/Fonts/osifont.ttf"), ReadAll(built / "osifont.ttf"));
  const std::string font =
      RegistryValue("HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts", "osifont (TrueType)", dir.path);
  EXPECT_NE(font.find("osifont.ttf"), std::string::npos) << font;
}

// Wine starts no shell link without a desktop; the shortcut's command is run
// as the shell would run it: its program with its arguments, in its folder.
TEST(Install, TheShortcutsCommandStartsTheWindowsInDocumentsFolderMadeAtTheFirstStart) {
  REQUIRE_PROGRAM_BUILD();
  TempDir dir;
  const fs::path work = Documents() / kProgramFolder;
  ASSERT_FALSE(Documents().empty());
  ASSERT_FALSE(fs::exists(work));
  const ShellLink link = ReadShellLink(StartMenuShortcut());
  ASSERT_EQ(link.workingDir, kWinInstallDir);
  const std::string program = (InstallDir() / "virdal.exe").string();
  // In the background: the windows stay until the prefix is stopped.
  RunShell("cd " + Quote(InstallDir().string()) + " && (" + Quote((kWinDir / "wine-run.sh").string()) + " " +
               Quote(kState.string()) + " 120 " + Quote(program) + " -platform offscreen " +
               Quote(link.arguments) + " >/dev/null 2>&1 &)",
           dir.path);
  // The design window's first activation opens the catalogue, which makes it.
  const fs::path catalogue = work / "sverla.db";
  for (int i = 0; i < 600 && !fs::exists(catalogue); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  StopPrefix(dir.path);
  EXPECT_TRUE(fs::exists(catalogue)) << "no catalogue in " << work;
  EXPECT_FALSE(fs::exists(InstallDir() / "sverla.db"));
}

TEST(Install, InstallingAgainReplacesTheInstallationAndKeepsTheCatalogue) {
  REQUIRE_PROGRAM_BUILD();
  TempDir dir;
  const fs::path catalogue = Documents() / kProgramFolder / "sverla.db";
  ASSERT_TRUE(fs::exists(catalogue));
  const std::string before = ReadAll(catalogue);
  const std::set<std::string> expected = Files(InstallDir());

  const Outcome o = RunWine(Installer().string(), {"/S"}, dir.path, {}, 300);
  ASSERT_EQ(o.status, 0) << o.out << o.err;
  EXPECT_EQ(Files(InstallDir()), expected);
  EXPECT_TRUE(fs::exists(Prefix() / "drive_c/windows/Fonts/osifont.ttf"));
  EXPECT_TRUE(fs::exists(StartMenuShortcut()));
  EXPECT_EQ(ReadAll(catalogue), before);
}

// -- the installed virdal-cli.exe against the Linux build ------------------------

// `show` of one drill by the Windows and the Linux program: the sizes alike;
// then the mass by the solid, which only the Linux program makes.
void ExpectSameShow(const std::string& windows, const std::string& linux) {
  const std::string mass = "масса по модели=";
  ASSERT_NE(linux.find(mass), std::string::npos) << linux;
  EXPECT_EQ(windows.substr(0, windows.find(mass)), linux.substr(0, linux.find(mass)));
  EXPECT_NE(windows.find(mass + "нет: Трёхмерные модели делает программа для Linux\r\n"), std::string::npos)
      << windows;
}

// Holes of small, middling and large drills, with "," and "." in the inputs.
const std::vector<std::pair<std::string, std::string>> kHoles = {
    {"2,5", "14"}, {"0,8", "5"}, {"7.35", "41,2"}, {"12", "80"}, {"31,75", "250"}};

TEST(InstalledCli, DesignsTheDrillsAndWritesTheScriptsOfTheLinuxBuild) {
  REQUIRE_PROGRAM_BUILD();
  TempDir win, lin;
  for (size_t i = 0; i < kHoles.size(); ++i) {
    const auto& [d, h] = kHoles[i];
    SCOPED_TRACE("hole " + d + " × " + h);
    const std::vector<std::string> design = {"design", "--diameter", d, "--depth", h};
    // Lines of text end as Windows ends them; the script's bytes are exact.
    const Outcome w = InstalledCli(design, win.path), l = RunLinuxCli(design, lin.path);
    ASSERT_EQ(w.status, 0) << w.err;
    ASSERT_EQ(l.status, 0) << l.err;
    EXPECT_EQ(w.out, WindowsLines(l.out));
    EXPECT_NE(l.out.find("id=" + std::to_string(i + 1) + "\n"), std::string::npos) << l.out;

    const std::string id = std::to_string(i + 1);
    const std::vector<std::string> show = {"show", "--id", id};
    // The sizes alike; then the mass by the solid, which only the Linux
    // program makes.
    ExpectSameShow(InstalledCli(show, win.path).out, WindowsLines(RunLinuxCli(show, lin.path).out));
    // The classic layout's script, byte for byte; the layout chosen for the
    // drill (auto) alike but for the last digits of the fitted layout's numbers.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"script", "--id", id, "--layout", "classic"},
          {"script", "--id", id, "--layout", "classic", "--separator", "."}, {"script", "--id", id}}) {
      const Outcome ws = InstalledCli(args, win.path), ls = RunLinuxCli(args, lin.path);
      EXPECT_EQ(ws.status, 0) << ws.err;
      ASSERT_EQ(ls.out.find('\n'), std::string::npos);
      if (args.size() > 3)
        EXPECT_TRUE(ws.out == ls.out) << "script differs: " << ws.out.size() << " bytes, Linux " << ls.out.size();
      else
        ExpectSameUpToLastDigits(ws.out, ls.out);
    }
    // The script file for AutoCAD's SCRIPT command, in a folder with Cyrillic letters.
    const fs::path scr = win.path / "сценарии" / ("сверло " + id + ".scr");
    fs::create_directories(scr.parent_path());
    const Outcome ws = InstalledCli({"script", "--id", id, "--layout", "classic", "--scr", WinPath(scr)}, win.path);
    const Outcome ls =
        RunLinuxCli({"script", "--id", id, "--layout", "classic", "--scr", (lin.path / "l.scr").string()}, lin.path);
    EXPECT_EQ(ws.status, 0) << ws.err;
    EXPECT_EQ(ls.status, 0) << ls.err;
    EXPECT_TRUE(ReadAll(scr) == ReadAll(lin.path / "l.scr") && !ReadAll(scr).empty()) << scr;
  }
}

std::string Dump(const fs::path& db, const fs::path& scratch) {
  const Outcome o = RunShell(kSqlite3 + " " + Quote(db.string()) + " .dump", scratch);
  EXPECT_EQ(o.status, 0) << o.err;
  return o.out;
}

TEST(InstalledCli, ImportsTheAccessCatalogueWithEveryValueAsTheLinuxBuild) {
  REQUIRE_PROGRAM_BUILD();
  TempDir win, lin;
  const fs::path mdb = win.path / "старый каталог" / "sverla.mdb";
  fs::create_directories(mdb.parent_path());
  fs::copy_file(kMdbFixture, mdb);
  fs::copy_file(kMdbFixture, lin.path / "sverla.mdb");
  const Outcome w = InstalledCli({"--db", "imported.db", "import-mdb", WinPath(mdb)}, win.path);
  const Outcome l = RunLinuxCli({"--db", "imported.db", "import-mdb", "sverla.mdb"}, lin.path);
  ASSERT_EQ(w.status, 0) << w.out << w.err;
  ASSERT_EQ(l.status, 0) << l.out << l.err;
  EXPECT_EQ(w.out, WindowsLines(l.out));
  const std::string dump = Dump(win.path / "imported.db", win.path);
  EXPECT_NE(dump.find("INSERT INTO"), std::string::npos);
  EXPECT_EQ(dump, Dump(lin.path / "imported.db", lin.path));
  const Outcome wl = InstalledCli({"--db", "imported.db", "list"}, win.path);
  EXPECT_EQ(wl.out, WindowsLines(RunLinuxCli({"--db", "imported.db", "list"}, lin.path).out));
}

TEST(InstalledCli, WritesTheDxfPngAndSvgOfTheLinuxBuild) {
  REQUIRE_PROGRAM_BUILD();
  TempDir win, lin;
  ASSERT_EQ(InstalledCli({"design", "--diameter", "2,5", "--depth", "14"}, win.path).status, 0);
  ASSERT_EQ(RunLinuxCli({"design", "--diameter", "2,5", "--depth", "14"}, lin.path).status, 0);
  for (const std::string format : {"dxf", "png", "svg"}) {
    SCOPED_TRACE(format);
    const std::string name = "чертёж." + format;  // the SVG's title is the file's name
    // The banded PNG renderer does not always give the same pixels from run
    // to run on several threads (on Linux too): a PNG is drawn again, up to
    // three times, until the two builds' pictures meet.
    for (int attempt = 1; attempt <= (format == "png" ? 3 : 1); ++attempt) {
      const Outcome w = InstalledCli({"draw", "--id", "1", "-o", name}, win.path);
      const Outcome l = RunLinuxCli({"draw", "--id", "1", "-o", name}, lin.path);
      ASSERT_EQ(w.status, 0) << w.err;
      ASSERT_EQ(l.status, 0) << l.err;
      const std::string wf = ReadAll(win.path / name), lf = ReadAll(lin.path / name);
      ASSERT_GT(wf.size(), 1000u);
      if (format == "dxf") {
        ExpectSameUpToLastDigits(wf, lf);
      } else if (wf == lf) {
        break;
      } else if (format != "png" || attempt == 3) {
        ADD_FAILURE() << "the " << format << " differs from the Linux build's";
      }
    }
  }
}

// -- many PDFs at once --------------------------------------------------------------

// The Russian locale for Wine, compiled into a folder of the test's own
// (LOCPATH) from the locales package's sources: the system's locales are
// left as they are.
class InstalledBatches : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    locales_ = new TempDir;
    const Outcome o = RunShell("localedef -i ru_RU -f UTF-8 " + Quote(locales_->file("ru_RU.UTF-8")), locales_->path);
    localeMade_ = fs::exists(locales_->path / "ru_RU.UTF-8" / "LC_CTYPE");
    if (!localeMade_) localeError_ = o.out + o.err;
  }
  static void TearDownTestSuite() {
    delete locales_;
    locales_ = nullptr;
  }
  void SetUp() override {
    REQUIRE_PROGRAM_BUILD();
    ASSERT_TRUE(localeMade_) << "the Russian locale cannot be made (the package locales): " << localeError_;
    // 50 drills, designed by the Linux build into the catalogue of the folder.
    std::string holes = "диаметр;глубина\n";
    for (int i = 0; i < kDrills; ++i)
      holes += std::to_string(1 + i / 4) + "," + std::to_string(i % 4 * 25) + ";" + std::to_string(8 + i) + "\n";
    WriteAll(dir_.path / "holes.csv", holes);
    const Outcome d = RunLinuxCli({"design", "--from", "holes.csv"}, dir_.path);
    ASSERT_EQ(d.status, 0) << d.err;
  }
  // A run of the installed virdal-cli.exe; a fault is told by Wine on stderr
  // (with its debugger's dump on stdout), whatever the exit status says.
  Outcome Cli(const std::vector<std::string>& args) {
    Outcome o = RunWine((InstallDir() / "virdal-cli.exe").string(), args, dir_.path,
                        "LOCPATH=" + Quote(locales_->path.string()) + " LANG=ru_RU.UTF-8 LC_ALL=ru_RU.UTF-8", 120);
    EXPECT_EQ(o.err.find("Unhandled"), std::string::npos) << o.err << o.out.substr(0, 3000);
    return o;
  }
  // A PDF that poppler reads without repairs and qpdf finds whole, with
  // `pages` pages.
  static void ExpectWholePdf(const fs::path& pdf, int pages, const fs::path& scratch) {
    const Outcome info = RunShell("pdfinfo " + Quote(pdf.string()), scratch);
    EXPECT_EQ(info.status, 0) << pdf << info.err;
    EXPECT_EQ(info.err, "") << pdf;
    EXPECT_TRUE(std::regex_search(info.out, std::regex("Pages:\\s+" + std::to_string(pages) + "\n")))
        << pdf << "\n" << info.out;
    const Outcome check = RunShell("qpdf --check " + Quote(pdf.string()), scratch);
    EXPECT_EQ(check.status, 0) << pdf << "\n" << check.out << check.err;
  }

  static constexpr int kDrills = 50;
  static inline TempDir* locales_ = nullptr;
  static inline bool localeMade_ = false;
  static inline std::string localeError_;
  TempDir dir_;
};

// The drawing threads use Qt Gui (painters, fonts, the PDF writer) and are
// Qt's own: Windows tears down the threads Qt did not start from a watcher
// thread, which freed their fonts while others drew. PDFs made on several
// threads still faulted in most runs, so on Windows they are made on one;
// each run must also end (a run that finished its files but never exited
// runs into the time limit).
TEST_F(InstalledBatches, AnAlbumOfFiftyDrillsTenTimesAndAFolderOfPdfsAreDrawnWholeWithoutAFault) {
  for (int run = 1; run <= 10; ++run) {
    SCOPED_TRACE("album, run " + std::to_string(run));
    fs::remove(dir_.path / "album.pdf");
    const Outcome o = Cli({"draw", "--all", "-o", "album.pdf"});
    ASSERT_EQ(o.status, 0) << o.err;
    ASSERT_EQ(std::count(o.out.begin(), o.out.end(), '\n'), kDrills) << o.out;
    EXPECT_NE(o.err.find("(потоков: 1)"), std::string::npos) << o.err;
    ExpectWholePdf(dir_.path / "album.pdf", kDrills, dir_.path);
    if (HasFailure()) return;
  }
  const Outcome o = Cli({"draw", "--all", "-o", "pdf\\", "--format", "pdf"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.err.find("(потоков: 1)"), std::string::npos) << o.err;
  ASSERT_EQ(std::count(o.out.begin(), o.out.end(), '\n'), kDrills) << o.out;
  int files = 0;
  for (const auto& e : fs::directory_iterator(dir_.path / "pdf")) {
    ++files;
    EXPECT_EQ(e.path().extension(), ".pdf") << e.path();
    ExpectWholePdf(e.path(), 1, dir_.path);
  }
  EXPECT_EQ(files, kDrills);
}

// -- the installed program's windows ------------------------------------------------

const std::vector<std::pair<std::string, std::string>> kWindowDrills = {{"7.35", "41,2"}, {"2,5", "14"}};

// virdal-window-check.exe (the program's windows, driven as a user would)
// runs from the installed program's folder, so that the program's folder is
// that of the installation; it and its Qt6Test.dll are removed afterwards.
class InstalledWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_PROGRAM_BUILD();
    for (const auto& e : fs::directory_iterator(kProgramBuild / "window-check")) {
      ASSERT_FALSE(fs::exists(InstallDir() / e.path().filename())) << e.path().filename() << " is installed";
      fs::copy_file(e.path(), InstallDir() / e.path().filename());
      copied_.push_back(InstallDir() / e.path().filename());
    }
    check_ = InstallDir() / "virdal-window-check.exe";
    // The catalogue of the current folder: two drills designed by the installed
    // CLI; the second (000.000-02) is the reference drill, drawn in the classic
    // layout, whose script is the same to the byte on every system.
    for (const auto& [d, h] : kWindowDrills) {
      const Outcome o = InstalledCli({"design", "--diameter", d, "--depth", h}, dir_.path);
      ASSERT_EQ(o.status, 0) << o.err;
    }
  }
  void TearDown() override {
    std::error_code ec;
    for (const fs::path& f : copied_) fs::remove(f, ec);
  }

  struct Run {
    Outcome outcome;
    std::vector<std::string> said;  // the window check's lines
    std::vector<std::string> log;   // the double's
  };
  Run Windows(const std::vector<std::string>& steps, const std::string& mode = {}) {
    const fs::path log = dir_.path / "double.log";
    std::error_code ec;
    fs::remove(log, ec);
    std::vector<std::string> args = {"-platform", "offscreen"};
    args.insert(args.end(), steps.begin(), steps.end());
    Run r;
    r.outcome = RunWine(check_.string(), args, dir_.path,
                        "VIRDAL_ACAD_DOUBLE_LOG=" + Quote(WinPath(log)) + " VIRDAL_ACAD_DOUBLE_MODE=" + Quote(mode));
    r.said = Lines(r.outcome.out);
    r.log = Lines(ReadAll(log));
    return r;
  }
  std::string LinuxScript(int id) {
    TempDir lin;
    for (const auto& [d, h] : kWindowDrills)
      EXPECT_EQ(RunLinuxCli({"design", "--diameter", d, "--depth", h}, lin.path).status, 0);
    return RunLinuxCli({"script", "--id", std::to_string(id)}, lin.path).out;
  }
  static bool Said(const Run& r, const std::string& start) {
    return std::any_of(r.said.begin(), r.said.end(), [&](const std::string& l) { return l.starts_with(start); });
  }

  TempDir dir_;
  fs::path check_;
  std::vector<fs::path> copied_;
};

// Before the double is registered (win.installed_no_autocad): no AutoCAD at
// all. Said in words, with the built-in engine offered (declined here).
TEST_F(InstalledWindows, WithoutAutoCadTheDrawShowsTheRussianMessageAndSendsNothing) {
  const Run r = Windows({"choose", "000.000-02", "draw"});
  ASSERT_EQ(r.outcome.status, 0) << r.outcome.out << r.outcome.err;
  EXPECT_TRUE(Said(r, "chosen: 000.000-02")) << r.outcome.out;
  EXPECT_TRUE(Said(r, "message: Вирдал | AutoCAD на этом компьютере не найден")) << r.outcome.out;
  EXPECT_TRUE(r.outcome.out.find("встроенным движком") != std::string::npos) << r.outcome.out;
  EXPECT_EQ(r.outcome.out.find("HRESULT"), std::string::npos) << r.outcome.out;
  EXPECT_TRUE(Said(r, "close enabled: no")) << r.outcome.out;
  EXPECT_TRUE(r.log.empty());
}

// With the double (win.installed_draw): the chosen drill's script, whole, on
// a new drawing from the template beside the installed program.
TEST_F(InstalledWindows, TheChosenDrillIsDrawnInAutoCadAndCloseQuitsIt) {
  const Run r = Windows({"choose", "000.000-02", "draw", "close"});
  ASSERT_EQ(r.outcome.status, 0) << r.outcome.out << r.outcome.err;
  EXPECT_TRUE(Said(r, "chosen: 000.000-02")) << r.outcome.out;
  EXPECT_FALSE(Said(r, "message:")) << r.outcome.out;
  EXPECT_TRUE(Said(r, "close enabled: yes")) << r.outcome.out;
  std::string script = LinuxScript(2);
  ASSERT_NE(script.find("Б-Б (M20:1)"), std::string::npos);
  EXPECT_EQ(CheckSentScripts(r.log, script, 1),
            Join({Created(1, 1), DrawCalls(1, 1, 2, kWinInstallDir + "\\Shablon.dwt"), QuitCalls(1),
                  Destroyed(1, {1, 2})}));
}

TEST_F(InstalledWindows, ARefusedNewDrawingShowsTheMessageAndSendsNothing) {
  const Run r = Windows({"choose", "000.000-01", "draw"}, "add-fails");
  ASSERT_EQ(r.outcome.status, 0) << r.outcome.out << r.outcome.err;
  EXPECT_TRUE(Said(r, "message: Вирдал | Не удалось")) << r.outcome.out;
  EXPECT_NE(r.outcome.out.find("(Documents.Add)"), std::string::npos) << r.outcome.out;
  EXPECT_NE(r.outcome.out.find("Ошибка открытия файла шаблона"), std::string::npos) << r.outcome.out;
  EXPECT_TRUE(Said(r, "close enabled: no")) << r.outcome.out;
  EXPECT_TRUE(Contains(r.log, "Invoke Documents#1.Add METHOD"));
  EXPECT_FALSE(Contains(r.log, "SendCommand"));
  ASSERT_FALSE(r.log.empty());
  EXPECT_EQ(r.log.back(), "Destroy Application#1");
}

// The settings live in the registry: CadLink=script writes the script files
// into Documents\Вирдал instead of calling AutoCAD.
TEST_F(InstalledWindows, TheCadLinkSettingInTheRegistryChoosesTheScriptFiles) {
  const std::string key = "HKCU\\Software\\Virdal\\Virdal";
  ASSERT_EQ(RunWine("reg", {"add", key, "/v", "CadLink", "/t", "REG_SZ", "/d", "script", "/f"}, dir_.path).status, 0);
  const Run r = Windows({"choose", "000.000-01", "draw"});
  RunWine("reg", {"delete", key, "/v", "CadLink", "/f"}, dir_.path);
  ASSERT_EQ(r.outcome.status, 0) << r.outcome.out << r.outcome.err;
  EXPECT_TRUE(Said(r, "message: Вирдал | Чертёж записан сценарием в файлы:")) << r.outcome.out;
  EXPECT_NE(r.outcome.out.find(kProgramFolder + "\\"), std::string::npos) << r.outcome.out;
  EXPECT_TRUE(r.log.empty());
  bool scr = false;
  for (const auto& e : fs::directory_iterator(Documents() / kProgramFolder)) scr |= e.path().extension() == ".scr";
  EXPECT_TRUE(scr);
}

// -- a PostgreSQL catalogue ---------------------------------------------------------

// The private server of these tests (win.pg_server_start): TLS on a
// certificate for 127.0.0.1 from a CA of its own, scram-sha-256 passwords.
struct PgTestServer {
  std::string port, password;

  // False while the server is not running.
  bool Load() {
    if (!fs::exists(kPgState / "port")) return false;
    port = ReadAll(kPgState / "port");
    port.erase(port.find_last_not_of('\n') + 1);
    password = ReadAll(kPgState / "password");
    password.erase(password.find_last_not_of('\n') + 1);
    return true;
  }
  std::string PasswordVariable() const { return "PGPASSWORD=" + Quote(password); }

  // A new, empty database; its address.
  std::string FreshDatabase(const fs::path& scratch) const {
    static int n = 0;
    const std::string name = "virdal_win_" + std::to_string(::getpid()) + "_" + std::to_string(n++);
    const Outcome o = RunShell(PasswordVariable() + " " + kPsql + " -X -q -h 127.0.0.1 -p " + port +
                                   " -U postgres -d postgres -c " + Quote("CREATE DATABASE " + name),
                               scratch);
    EXPECT_EQ(o.status, 0) << o.err;
    return "postgresql://postgres@127.0.0.1:" + port + "/" + name;
  }
  Outcome LinuxCli(const std::vector<std::string>& args, const fs::path& cwd) const {
    std::string command = "cd " + Quote(cwd.string()) + " && " + PasswordVariable() + " " + Quote(kCli.string());
    for (const auto& a : args) command += " " + Quote(a);
    return RunShell(command, cwd);
  }
};

class InstalledPostgres : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_PROGRAM_BUILD();
    ASSERT_TRUE(pg_.Load()) << "the server of win.pg_server_start is not running";
  }
  std::string FreshDatabase() { return pg_.FreshDatabase(dir_.path); }
  std::string PasswordVariable() const { return pg_.PasswordVariable(); }
  // The installed virdal-cli.exe with no password but what `env` gives.
  Outcome Cli(const std::vector<std::string>& args, const std::string& env) {
    return RunWine((InstallDir() / "virdal-cli.exe").string(), args, dir_.path, "-u PGPASSWORD " + env);
  }
  Outcome LinuxCli(const std::vector<std::string>& args) { return pg_.LinuxCli(args, dir_.path); }

  // "LINE<tab>ID<tab>DESIGNATION" lines of a batch design: id → designation.
  static std::map<int, std::string> Designed(const std::string& out) {
    std::map<int, std::string> drills;
    for (std::string line : Lines(out)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const size_t a = line.find('\t'), b = line.find('\t', a + 1);
      if (a == std::string::npos || b == std::string::npos) continue;
      drills[std::stoi(line.substr(a + 1, b - a - 1))] = line.substr(b + 1, line.find('\t', b + 1) - b - 1);
    }
    return drills;
  }

  TempDir dir_;
  PgTestServer pg_;
};

// The installed virdal-cli.exe and the Linux build design into one catalogue
// at the same time: the Linux build runs its table again and again for as
// long as the Windows batch runs, so that their designs interleave. The
// Windows batch is long enough (a batch keeps one connection, so its rows
// come quickly) for several Linux runs to fall within it.
TEST_F(InstalledPostgres, TheWindowsAndTheLinuxProgramDesignIntoOneCatalogueAtOnceLosingNothing) {
  const std::string url = FreshDatabase();
  ASSERT_EQ(LinuxCli({"--db", url, "list"}).status, 0);  // the catalogue made before the race
  constexpr std::size_t kWindowsRows = 120;
  std::string win = "диаметр;глубина\n", lin = win;
  for (std::size_t i = 0; i < kWindowsRows; ++i)
    win += std::to_string(1 + i % 40) + ",5;" + std::to_string(20 + 3 * (i % 12)) + "\n";
  for (int i = 0; i < 5; ++i) lin += std::to_string(3 + i) + ",2;" + std::to_string(18 + 2 * i) + "\n";
  WriteAll(dir_.path / "win.csv", win);
  WriteAll(dir_.path / "lin.csv", lin);
  const std::string linux = "(while :; do " + PasswordVariable() + " " + Quote(kCli.string()) + " --db " + Quote(url) +
                            " design --from lin.csv >>lin.out 2>>lin.err || { echo $? >lin.failed; break; }; " +
                            "[ -f win.done ] && break; done) & ";
  const std::string windows = "env " + PasswordVariable() + " " + Quote((kWinDir / "wine-run.sh").string()) + " " +
                              Quote(kState.string()) + " 300 " + Quote((InstallDir() / "virdal-cli.exe").string()) +
                              " --db " + Quote(url) + " design --from win.csv >win.out 2>win.err; " +
                              "echo $? >win.status; touch win.done; wait";
  RunShell("cd " + Quote(dir_.path.string()) + " || exit 1; " + linux + windows, dir_.path);
  ASSERT_EQ(ReadAll(dir_.path / "win.status"), "0\n") << ReadAll(dir_.path / "win.err");
  ASSERT_FALSE(fs::exists(dir_.path / "lin.failed")) << ReadAll(dir_.path / "lin.err");

  const std::map<int, std::string> w = Designed(ReadAll(dir_.path / "win.out")),
                                   l = Designed(ReadAll(dir_.path / "lin.out"));
  ASSERT_EQ(w.size(), kWindowsRows) << ReadAll(dir_.path / "win.out");
  ASSERT_GE(l.size(), 5u);
  ASSERT_EQ(l.size() % 5, 0u) << ReadAll(dir_.path / "lin.out");
  // Interleaved: some Linux drill was stored between the first and the last
  // of the Windows batch.
  EXPECT_TRUE(std::any_of(l.begin(), l.end(), [&](const auto& d) {
    return d.first > w.begin()->first && d.first < w.rbegin()->first;
  })) << "the Linux designs did not run beside the Windows batch";

  // Every drill stored once, each with a designation of its own, and the
  // catalogue's list holds exactly these.
  std::set<std::string> designations;
  for (const auto* side : {&w, &l})
    for (const auto& [id, designation] : *side) {
      EXPECT_TRUE(designations.insert(designation).second) << designation << " given twice";
      EXPECT_EQ(w.count(id) + l.count(id), 1u) << "id " << id;
    }
  const Outcome list = LinuxCli({"--db", url, "list"});
  ASSERT_EQ(list.status, 0) << list.err;
  const std::vector<std::string> rows = Lines(list.out);
  EXPECT_EQ(rows.size(), w.size() + l.size());
  for (const std::string& row : rows) {
    const int id = std::stoi(row.substr(0, row.find('\t')));
    const std::string& designation = w.count(id) ? w.at(id) : l.count(id) ? l.at(id) : row;
    EXPECT_EQ(row.find("\t" + designation), row.find('\t')) << row;
  }
  // Either program reads the other's drill as its maker does.
  for (const int id : {w.begin()->first, l.begin()->first}) {
    const std::vector<std::string> show = {"--db", url, "show", "--id", std::to_string(id)};
    SCOPED_TRACE("id " + std::to_string(id));
    ExpectSameShow(Cli(show, PasswordVariable()).out, WindowsLines(LinuxCli(show).out));
  }
}

// TLS through the Windows libpq with its OpenSSL (the libpq variables that
// every libpq program reads): required, verified against the server's CA,
// and refused against a CA that did not sign the server's certificate.
TEST_F(InstalledPostgres, TlsIsRequiredOrVerifiedAndAServerOfAnotherCaIsRefused) {
  const std::string url = FreshDatabase();
  const std::string ca = Quote(WinPath(kPgState / "ca.crt")), other = Quote(WinPath(kPgState / "other-ca.crt"));
  struct Case {
    std::string env;
    bool connects;
  };
  for (const Case& c : {Case{"PGSSLMODE=require", true}, Case{"PGSSLMODE=verify-full PGSSLROOTCERT=" + ca, true},
                        Case{"PGSSLMODE=verify-ca PGSSLROOTCERT=" + ca, true},
                        Case{"PGSSLMODE=verify-full PGSSLROOTCERT=" + other, false}}) {
    SCOPED_TRACE(c.env);
    const Outcome o = Cli({"--db", url, "design", "--diameter", "2,5", "--depth", "14"}, PasswordVariable() + " " + c.env);
    if (c.connects) {
      EXPECT_EQ(o.status, 0) << o.err;
      EXPECT_NE(o.out.find("designation=000.000-"), std::string::npos) << o.out;
    } else {
      EXPECT_EQ(o.status, 1) << o.out;
      EXPECT_NE(o.err.find("Нет связи с сервером каталога «" + url + "»: не удалось подключиться к каталогу."),
                std::string::npos)
          << o.err;
      EXPECT_NE(o.err.find("certificate verify failed"), std::string::npos) << o.err;
    }
  }
  // What the verified runs stored, and nothing of the refused one.
  EXPECT_EQ(Lines(LinuxCli({"--db", url, "list"}).out).size(), 3u);
}

TEST_F(InstalledPostgres, AMissingOrWrongPasswordIsToldInRussian) {
  const std::string url = FreshDatabase();
  struct Case {
    std::string env, told;
  };
  for (const Case& c : {Case{"", "требует пароль, а его не дали ни адрес, ни PGPASSWORD, ни файл паролей PostgreSQL"},
                        Case{"PGPASSWORD=wrong", "не принял пользователя или пароль"}}) {
    SCOPED_TRACE(c.env);
    const Outcome o = Cli({"--db", url, "list"}, c.env);
    EXPECT_EQ(o.status, 1) << o.out;
    EXPECT_NE(o.err.find("Сервер каталога «" + url + "» " + c.told), std::string::npos) << o.err;
  }
}

// The server stopped the hard way under a catalogue in use, then started again.
TEST_F(InstalledPostgres, AServerThatWentAwayIsToldInRussianAndServesAgainOnceBack) {
  const std::string url = FreshDatabase();
  ASSERT_EQ(Cli({"--db", url, "design", "--diameter", "3", "--depth", "20"}, PasswordVariable()).status, 0);
  const std::string script = Quote(kPgServerScript.string()) + " ";
  ASSERT_EQ(RunShell("bash " + script + "stop-immediate " + Quote(kPgState.string()), dir_.path).status, 0);
  const Outcome o = Cli({"--db", url, "list"}, PasswordVariable());
  const Outcome back = RunShell("bash " + script + "restart " + Quote(kPgState.string()), dir_.path);
  ASSERT_EQ(back.status, 0) << back.err;
  EXPECT_EQ(o.status, 1) << o.out;
  EXPECT_NE(o.err.find("Нет связи с сервером каталога «" + url + "»: не удалось подключиться к каталогу."),
            std::string::npos)
      << o.err;
  const Outcome again = Cli({"--db", url, "list"}, PasswordVariable());
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(Lines(again.out).size(), 1u) << again.out;
}

// The windows on a catalogue named by the setting Database in the registry,
// with no password anywhere: the program asks for it (hidden as typed).
class InstalledPostgresWindows : public InstalledWindows {
 protected:
  void SetUp() override {
    InstalledWindows::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(pg_.Load()) << "the server of win.pg_server_start is not running";
    url_ = pg_.FreshDatabase(dir_.path);
    ASSERT_EQ(pg_.LinuxCli({"--db", url_, "design", "--diameter", "4,2", "--depth", "30"}, dir_.path).status, 0);
    ASSERT_EQ(RunWine("reg", {"add", kKey, "/v", "Database", "/t", "REG_SZ", "/d", url_, "/f"}, dir_.path).status, 0);
  }
  void TearDown() override {
    RunWine("reg", {"delete", kKey, "/v", "Database", "/f"}, dir_.path);
    InstalledWindows::TearDown();
  }
  static constexpr const char* kKey = "HKCU\\Software\\Virdal\\Virdal";
  PgTestServer pg_;
  std::string url_;
};

TEST_F(InstalledPostgresWindows, ThePasswordIsAskedAndTheServersCatalogueShown) {
  const Run r = Windows({"password", pg_.password, "setting", "choose", "000.000-01"});
  ASSERT_EQ(r.outcome.status, 0) << r.outcome.out << r.outcome.err;
  EXPECT_TRUE(Said(r, "password asked: Пароль для подключения к каталогу " + url_ + ":")) << r.outcome.out;
  EXPECT_FALSE(Said(r, "message:")) << r.outcome.out;
  EXPECT_TRUE(Said(r, "chosen: 000.000-01")) << r.outcome.out;
}

TEST_F(InstalledPostgresWindows, AWrongPasswordIsToldInAMessageBox) {
  const Run r = Windows({"password", "wrong", "setting", "choose", "000.000-01"});
  EXPECT_TRUE(Said(r, "password asked: ")) << r.outcome.out;
  EXPECT_TRUE(Said(r, "message: Вирдал | Сервер каталога «" + url_ + "» не принял пользователя или пароль"))
      << r.outcome.out;
}

// -- uninstall -------------------------------------------------------------------

TEST(Uninstall, RemovesEveryProgramFileAndKeepsTheUsersCatalogue) {
  REQUIRE_PROGRAM_BUILD();
  TempDir dir;
  const fs::path catalogue = Documents() / kProgramFolder / "sverla.db";
  ASSERT_TRUE(fs::exists(catalogue)) << "made by the first start from the shortcut";
  ASSERT_EQ(InstalledCli({"--db", WinPath(catalogue), "design", "--diameter", "3", "--depth", "20"}, dir.path).status, 0);
  const std::string before = Dump(catalogue, dir.path);

  // The uninstaller goes on in a copy of its own, which removes the folder.
  const Outcome o = RunWine((InstallDir() / "Uninstall.exe").string(), {"/S"}, dir.path, {}, 300);
  ASSERT_EQ(o.status, 0) << o.out << o.err;
  // The shortcut and the entry go after the folder.
  const auto removed = [&] {
    return !fs::exists(InstallDir()) && !fs::exists(StartMenuShortcut()) &&
           RegistryKey("HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Virdal", dir.path).empty();
  };
  for (int i = 0; i < 120 && !removed(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(500));

  EXPECT_FALSE(fs::exists(InstallDir())) << (fs::exists(InstallDir()) ? ::testing::PrintToString(Files(InstallDir())) : "");
  EXPECT_FALSE(fs::exists(StartMenuShortcut()));
  EXPECT_EQ(RegistryKey("HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Virdal", dir.path), "");
  EXPECT_FALSE(fs::exists(Prefix() / "drive_c/windows/Fonts/osifont.ttf"));
  EXPECT_EQ(
      RegistryValue("HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts", "osifont (TrueType)", dir.path)
          .find("osifont.ttf"),
      std::string::npos);
  EXPECT_EQ(Dump(catalogue, dir.path), before);
}

}  // namespace
