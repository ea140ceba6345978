// What stands at an output's name: the open catalogue and its logs are never
// replaced, whatever path leads to them; a character device or a FIFO is
// written into and stays what it is; a block device or a socket is refused;
// a catalogue that is not a regular file is refused before anything is made
// beside it. Through virdal-cli, as users meet it.

#include "FileTestSupport.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace virdal::test;

std::string Cli(const fs::path& db) { return Quote(VIRDAL_CLI) + " --db " + Quote(db.string()); }

bool Contains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

// A catalogue with one drill (000.000-01), at `db`.
void Design(const fs::path& db, const fs::path& scratch) {
  const Outcome r = RunShell(Cli(db) + " design --diameter 2,5 --depth 14", scratch);
  ASSERT_EQ(r.status, 0) << r.err;
}

bool IsChar(const fs::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Every command that writes a file, with the catalogue (or one of its logs)
// as the target by one path or another: refused, naming both, and the
// catalogue as it was.
TEST(OutputTargets, TheCatalogueIsNoOutput) {
  struct Case {
    const char* what;
    const char* catalogue;  // its name in the folder @
    const char* command;    // after virdal-cli --db @/CATALOGUE
  };
  const std::vector<Case> cases = {
      {"script", "sverla.db", "script --id 1 --scr @/sverla.db"},
      {"script, another path", "sverla.db", "script --id 1 --scr @/sub/../sverla.db"},
      {"script, a link", "sverla.db", "script --id 1 --scr @/link.db"},
      {"script, the log not yet there", "sverla.db", "script --id 1 --scr @/sverla.db-wal"},
      {"script, the shared memory", "sverla.db", "script --id 1 --scr @/sverla.db-shm"},
      {"script, the journal", "sverla.db", "script --id 1 --scr @/sverla.db-journal"},
      {"script, a link to the journal", "sverla.db", "script --id 1 --scr @/journal-link"},
      {"draw DXF", "cat.dxf", "draw --id 1 -o @/cat.dxf"},
      {"draw PDF, a hard link", "cat.pdf", "draw --id 1 -o @/hard.pdf"},
      {"draw PNG, another path", "cat.png", "draw --id 1 -o @/./sub/../cat.png"},
      {"draw SVG, a link", "cat.svg", "draw --id 1 -o @/link.svg"},
      {"album", "cat.pdf", "draw --all -o @/cat.pdf"},
      {"album, a link", "cat.pdf", "draw --all -o @/link.pdf"},
      {"batch folder", "000.000-01.svg", "draw --all -o @/ --format svg"},
      {"batch folder by another path", "000.000-01.dxf", "draw --ids 1 -o @/sub/.. --format dxf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir work;
    const fs::path db = work.path / c.catalogue;
    Design(db, work.path);
    fs::create_directory(work.path / "sub");
    for (const char* link : {"link.db", "link.pdf", "link.svg"}) fs::create_symlink(db, work.path / link);
    fs::create_symlink(work.path / "sverla.db-journal", work.path / "journal-link");
    fs::create_hard_link(db, work.path / "hard.pdf");
    const std::vector<std::string> before = Names(work.path);
    const std::string bytes = ReadAll(db);
    std::string command = c.command;
    for (std::size_t at; (at = command.find('@')) != std::string::npos;) command.replace(at, 1, work.path.string());
    const Outcome r = RunShell(Cli(db) + " " + command, work.path);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(Contains(r.err, "каталог") && Contains(r.err, "«" + db.string() + "»")) << r.err;
    EXPECT_EQ(ReadAll(db), bytes);
    EXPECT_EQ(Names(work.path), before);
    const Outcome list = RunShell(Cli(db) + " list", work.path);
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_TRUE(Contains(list.out, "000.000-01"));
  }
}

// The catalogue's folder reached by a second path of its own: a bind mount.
TEST(OutputTargets, TheCatalogueThroughABindMount) {
  TempDir work, other;
  if (RunShell("unshare -m true", work.path).status != 0) GTEST_SKIP() << "no mount namespaces here";
  const fs::path db = work.path / "cat.dxf";
  Design(db, work.path);
  const std::string before = ReadAll(db);
  const Outcome r = RunShell(
      "unshare -m sh -c " + Quote("mount --bind " + Quote(work.path.string()) + " " + Quote(other.path.string()) +
                                  " && " + Cli(db) + " draw --id 1 -o " + Quote((other.path / "cat.dxf").string())),
      other.path);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_TRUE(Contains(r.err, "«" + db.string() + "»")) << r.err;
  EXPECT_EQ(ReadAll(db), before);
}

// Beside the catalogue, a name that only looks like it is written.
TEST(OutputTargets, ANameBesideTheCatalogueIsWritten) {
  TempDir work;
  const fs::path db = work.path / "sverla.db";
  Design(db, work.path);
  for (const char* name : {"sverla.db.scr", "sverla.db-wal2", "Sverla.db", "sverla.d"}) {
    SCOPED_TRACE(name);
    const Outcome r = RunShell(Cli(db) + " script --id 1 --scr " + Quote((work.path / name).string()), work.path);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_GT(fs::file_size(work.path / name), 1000u);
  }
}

// Devices made in a folder of the test's own (never a system one).
class DeviceTargets : public ::testing::Test {
 protected:
  void SetUp() override {
    Design(db, work.path);
    if (::mknod((dev.path / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
      GTEST_SKIP() << "mknod is not allowed here";
    ASSERT_EQ(::mknod((dev.path / "full").c_str(), S_IFCHR | 0666, makedev(1, 7)), 0);
  }
  TempDir work, dev;
  fs::path db = work.path / "sverla.db";
};

TEST_F(DeviceTargets, ACharacterDeviceIsWrittenIntoAndStays) {
  // A drawing's name ends in its extension: links of such names lead to the device.
  fs::create_symlink(dev.path / "null", dev.path / "null.dxf");
  fs::create_symlink(dev.path / "null", dev.path / "null.png");
  for (const std::string& args : {"script --id 1 --scr null", "draw --id 1 -o null.dxf", "draw --id 1 -o null.png"}) {
    SCOPED_TRACE(args);
    const Outcome r = RunShell("cd " + Quote(dev.path.string()) + " && " + Cli(db) + " " + args, work.path);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(IsChar(dev.path / "null"));
    EXPECT_TRUE(fs::is_symlink(dev.path / "null.dxf") && fs::is_symlink(dev.path / "null.png"));
  }
  // Nothing was made beside the device: no temporary file.
  EXPECT_EQ(Names(dev.path), (std::vector<std::string>{"full", "null", "null.dxf", "null.png"}));
}

TEST_F(DeviceTargets, AFullDeviceIsToldInRussian) {
  const fs::path full = dev.path / "full";
  const Outcome r = RunShell(Cli(db) + " script --id 1 --scr " + Quote(full.string()), work.path);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "virdal-cli: Не удалось записать файл «" + full.string() + "»: на диске не хватает места\n");
  EXPECT_TRUE(IsChar(full));
}

TEST_F(DeviceTargets, AFifoIsWrittenIntoWithAReaderOnIt) {
  const fs::path fifo = dev.path / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path copy = work.path / "read.scr";
  const Outcome r = RunShell("cat " + Quote(fifo.string()) + " > " + Quote(copy.string()) + " & " + Cli(db) +
                                 " script --id 1 --scr " + Quote(fifo.string()) + "; s=$?; wait; exit $s",
                             work.path);
  EXPECT_EQ(r.status, 0) << r.err;
  const Outcome file =
      RunShell(Cli(db) + " script --id 1 --scr " + Quote((work.path / "file.scr").string()), work.path);
  ASSERT_EQ(file.status, 0) << file.err;
  EXPECT_EQ(ReadAll(copy), ReadAll(work.path / "file.scr"));
  struct stat st {};
  EXPECT_TRUE(::lstat(fifo.c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
}

// A name that leads to the program's own standard output (as /dev/stdout
// does) writes there, whatever stdout is: a pipe or a file.
TEST_F(DeviceTargets, StandardOutputByName) {
  const fs::path out = dev.path / "stdout";
  fs::create_symlink("/proc/self/fd/1", out);
  const Outcome file = RunShell(Cli(db) + " script --id 1 --scr " + Quote(out.string()), work.path);
  EXPECT_EQ(file.status, 0) << file.err;
  const Outcome piped = RunShell(Cli(db) + " script --id 1 --scr " + Quote(out.string()) + " | cat", work.path);
  EXPECT_EQ(piped.status, 0) << piped.err;
  ASSERT_EQ(RunShell(Cli(db) + " script --id 1 --scr " + Quote((work.path / "file.scr").string()), work.path).status,
            0);
  EXPECT_EQ(file.out, ReadAll(work.path / "file.scr"));
  EXPECT_EQ(piped.out, file.out);
  EXPECT_TRUE(fs::is_symlink(out));
}

TEST_F(DeviceTargets, ABlockDeviceOrASocketIsRefused) {
  // A block device of a number no driver uses: nothing could reach a disk.
  const fs::path block = dev.path / "block";
  ASSERT_EQ(::mknod(block.c_str(), S_IFBLK | 0600, makedev(240, 77)), 0);
  const fs::path socketPath = dev.path / "socket";
  const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
  ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  for (const auto& [at, why] : {std::pair{block, "это блочное устройство, а не файл"},
                                std::pair{socketPath, "это сокет, а не файл"}}) {
    const Outcome r = RunShell(Cli(db) + " script --id 1 --scr " + Quote(at.string()), work.path);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "virdal-cli: Не удалось записать файл «" + at.string() + "»: " + why + "\n");
  }
  ::close(s);
  struct stat st {};
  EXPECT_TRUE(::lstat(block.c_str(), &st) == 0 && S_ISBLK(st.st_mode));
  EXPECT_TRUE(::lstat(socketPath.c_str(), &st) == 0 && S_ISSOCK(st.st_mode));
}

// A catalogue that is not a regular file is refused before SQLite makes a
// journal or a log beside it.
TEST_F(DeviceTargets, ACatalogueMustBeARegularFile) {
  ASSERT_EQ(::mkfifo((dev.path / "fifo").c_str(), 0600), 0);
  fs::create_directory(dev.path / "folder");
  fs::create_symlink(dev.path / "null", dev.path / "link");
  for (const auto& [name, kind] : {std::pair{"null", "символьное устройство"}, std::pair{"link", "символьное устройство"},
                                   std::pair{"fifo", "именованный канал"}, std::pair{"folder", "папка"}}) {
    SCOPED_TRACE(name);
    const fs::path at = dev.path / name;
    for (const char* command : {"list", "design --diameter 2,5 --depth 14"}) {
      const Outcome r = RunShell(Cli(at) + " " + command, work.path);
      EXPECT_EQ(r.status, 1);
      EXPECT_TRUE(Contains(r.err, "«" + at.string() + "» — не файл каталога: это " + kind)) << r.err;
    }
  }
  EXPECT_EQ(Names(dev.path), (std::vector<std::string>{"fifo", "folder", "full", "link", "null"}));
  EXPECT_TRUE(fs::is_empty(dev.path / "folder"));
  EXPECT_TRUE(IsChar(dev.path / "null"));
}

// import-mdb says what stands at the name when it is no file.
TEST_F(DeviceTargets, ImportOfAFolderOrAFifoSaysWhatItIs) {
  ASSERT_EQ(::mkfifo((dev.path / "old.mdb").c_str(), 0600), 0);
  fs::create_directory(dev.path / "folder.mdb");
  for (const auto& [name, kind] : {std::pair{"old.mdb", "именованный канал"}, std::pair{"folder.mdb", "папка"}}) {
    const Outcome r = RunShell(Cli(db) + " import-mdb " + Quote((dev.path / name).string()), work.path);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Contains(r.err, "» — не файл базы данных Access: это " + std::string(kind))) << r.err;
  }
}

// Options given twice or empty are refused, as a wrong command line.
TEST(CommandLine, DuplicateAndEmptyOptionsAreRefused) {
  TempDir work;
  const fs::path db = work.path / "sverla.db";
  Design(db, work.path);
  const std::string other = Quote((work.path / "other.db").string());
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"--db " + other + " list", "параметр --db задан дважды"},
      {"list --db " + other, "параметр --db задан дважды"},
      {"script --id 1 --scr ''", "после --scr нужно непустое значение"},
      {"draw --id 1 -o " + Quote((work.path / "a.png").string()) + " --dpi ''", "после --dpi нужно непустое значение"},
      {"draw --all -o " + Quote(work.path.string() + "/") + " --format ''", "после --format нужно непустое значение"},
  };
  for (const auto& [args, message] : cases) {
    SCOPED_TRACE(args);
    const Outcome r = RunShell(Cli(db) + " " + args, work.path);
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.out.empty()) << r.out.substr(0, 200);
    EXPECT_TRUE(Contains(r.err, message)) << r.err;
  }
  EXPECT_FALSE(fs::exists(work.path / "other.db"));
  EXPECT_FALSE(fs::exists(work.path / "a.png"));
}

// The system's reasons are told in the program's Russian words.
TEST(CommandLine, SystemReasonsInRussian) {
  TempDir work;
  const fs::path db = work.path / "sverla.db";
  Design(db, work.path);
  const std::string longName(300, 'x');
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"design --from " + Quote((work.path / "нет.csv").string()), "»: файл не найден"},
      {"design --from " + Quote(work.path.string()), "»: это папка, а не файл"},
      {"design --from " + Quote((work.path / (longName + ".csv")).string()), "»: слишком длинное имя файла"},
      {"script --id 1 --scr " + Quote((work.path / (longName + ".scr")).string()), "»: слишком длинное имя файла"},
  };
  for (const auto& [args, message] : cases) {
    SCOPED_TRACE(args);
    const Outcome r = RunShell(Cli(db) + " " + args, work.path);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Contains(r.err, message)) << r.err;
  }
}

// A batch removes the temporary files killed batches left in its folder:
// only the writer's own pattern, regular files of this user, older than an
// hour.
TEST(OutputTargets, ABatchRemovesStaleTemporaryFiles) {
  for (const bool album : {false, true}) {
    SCOPED_TRACE(album ? "album" : "folder");
    TempDir work, out;
    const fs::path db = work.path / "sverla.db";
    Design(db, work.path);
    const auto make = [&](const std::string& name, bool old) {
      WriteAll(out.path / name, "left");
      if (old) fs::last_write_time(out.path / name, fs::file_time_type::clock::now() - std::chrono::hours(2));
    };
    make(".000.000-01.dxf.0123456789abcdef.tmp", true);  // removed
    make(".album.pdf.fedcba9876543210.tmp", true);       // removed
    make(".recent.dxf.0123456789abcdef.tmp", false);     // too young
    make(".other.0123456789ABCDEF.tmp", true);           // not the pattern: capitals
    make(".short.0123456789abcde.tmp", true);            // not the pattern: 15 digits
    make("visible.0123456789abcdef.tmp", true);          // not the pattern: no dot first
    make(".strange.0123456789abcdef.tmp", true);
    ASSERT_EQ(::chown((out.path / ".strange.0123456789abcdef.tmp").c_str(), 54321, 54321), 0);  // another user's
    fs::create_directory(out.path / ".folder.0123456789abcdef.tmp");
    fs::create_symlink(out.path / "visible.0123456789abcdef.tmp", out.path / ".link.0123456789abcdef.tmp");
    const std::string target = album ? (out.path / "album.pdf").string() : out.path.string() + "/";
    const Outcome r = RunShell(Cli(db) + " draw --all -o " + Quote(target) + (album ? "" : " --format dxf"), work.path);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Names(out.path), (std::vector<std::string>{
                                   ".folder.0123456789abcdef.tmp", ".link.0123456789abcdef.tmp",
                                   ".other.0123456789ABCDEF.tmp", ".recent.dxf.0123456789abcdef.tmp",
                                   ".short.0123456789abcde.tmp", ".strange.0123456789abcdef.tmp",
                                   album ? "album.pdf" : "000.000-01.dxf", "visible.0123456789abcdef.tmp"}));
  }
}

}  // namespace

namespace {

// A catalogue on a disk with no room: every command names the full disk, in
// Russian, rather than SQLite's «disk I/O error».
TEST(CommandLine, AFullDiskIsNamedForTheCatalogue) {
  TempDir work;
  if (RunShell("unshare -rm true", work.path).status != 0) GTEST_SKIP() << "no user namespaces here";
  const fs::path db = work.path / "sverla.db";
  Design(db, work.path);
  const fs::path disk = work.path / "disk";
  fs::create_directory(disk);
  const fs::path there = disk / "sverla.db";
  for (const char* command : {"list", "design --diameter 3 --depth 20", "show --id 1"}) {
    SCOPED_TRACE(command);
    const Outcome r = RunShell(
        "unshare -rm sh -c " +
            Quote("mount -t tmpfs -o size=64k tmpfs " + Quote(disk.string()) + " && cp " + Quote(db.string()) + " " +
                  Quote(there.string()) + " && (dd if=/dev/zero of=" + Quote((disk / "fill").string()) +
                  " bs=1k 2>/dev/null; true) && " + Cli(there) + " " + command),
        work.path);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Contains(r.err, "Нет места на диске для каталога «" + there.string() + "»")) << r.err;
  }
}

}  // namespace
