// Writing a user's file in a folder other users share: links planted at the
// target and at the temporary names are never followed, a write-protected
// target is refused, and a failure leaves the folder as it was.

#include "tests/common/FileTestSupport.h"
#include "common/WriteFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace virdal {
namespace {

using namespace test;

std::set<std::string> Names(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

std::string Refusal(const std::function<void()>& write) {
  try {
    write();
  } catch (const FileWriteError& e) {
    return e.what();
  }
  return "(written)";
}

TEST(WriteFile, WritesAndReplacesLeavingNothingElse) {
  TempDir shared;
  const std::string target = shared.file("чертёж.dxf");
  WriteFileReplacing(target, "first");
  WriteFileReplacing(target, std::string("second\0with a zero", 18));
  EXPECT_EQ(ReadAll(target), std::string("second\0with a zero", 18));
  EXPECT_EQ(Names(shared.path), std::set<std::string>{"чертёж.dxf"});
  WriteFileReplacing(target, "");
  EXPECT_EQ(fs::file_size(target), 0u);
}

// A file written in pieces keeps the target as it was until it is put in
// place; dropped before that, it leaves nothing behind.
TEST(WriteFile, APendingFileTakesItsNameOnlyWhenPutInPlace) {
  TempDir shared;
  const std::string target = shared.file("альбом.pdf");
  WriteFileReplacing(target, "earlier");
  for (const bool put : {false, true}) {
    SCOPED_TRACE(put);
    {
      PendingFile file(target);
      file.write("page 1\n");
      file.write("page 2\n");
      file.complete();
      EXPECT_EQ(ReadAll(target), "earlier");
      EXPECT_EQ(Names(shared.path).size(), 2u) << "the temporary file beside it";
      if (put) file.putInPlace();
    }
    EXPECT_EQ(ReadAll(target), put ? "page 1\npage 2\n" : "earlier");
    EXPECT_EQ(Names(shared.path), std::set<std::string>{"альбом.pdf"});
  }
  // A folder of that name is refused before anything is written.
  fs::create_directory(shared.path / "folder.pdf");
  EXPECT_EQ(Refusal([&] { PendingFile file(shared.file("folder.pdf")); }),
            "Не удалось записать файл «" + shared.file("folder.pdf") + "»: это папка, а не файл");
}

// Another user plants links where the file will be written: at the target,
// to a file of the victim's, and as a dangling link to where a new file
// would appear. The target's name is replaced; nothing behind a link changes.
TEST(WriteFile, LinkAtTheTargetIsReplacedNotFollowed) {
  TempDir shared, victim;
  const fs::path precious = victim.path / "precious.txt";
  WriteAll(precious, "the victim's data");
  for (const fs::path& pointsTo : {precious, victim.path / "would-appear.txt"}) {
    SCOPED_TRACE(pointsTo.string());
    const std::string target = shared.file("out.svg");
    fs::create_symlink(pointsTo, target);
    WriteFileReplacing(target, "drawing");
    EXPECT_FALSE(fs::is_symlink(target));
    EXPECT_EQ(ReadAll(target), "drawing");
    fs::remove(target);
  }
  EXPECT_EQ(ReadAll(precious), "the victim's data");
  EXPECT_EQ(Names(victim.path), std::set<std::string>{"precious.txt"});
}

// Links (and a folder) planted at the temporary names the writer tries: each
// name taken is passed over, none is opened, removed or written through.
TEST(WriteFile, TakenTemporaryNamesArePassedOver) {
  TempDir shared, victim;
  const fs::path precious = victim.path / "precious.txt";
  WriteAll(precious, "the victim's data");
  fs::create_symlink(precious, shared.path / "t0");
  fs::create_symlink(victim.path / "would-appear.txt", shared.path / "t1");
  fs::create_directory(shared.path / "t2");
  fs::create_symlink(shared.path / "t2", shared.path / "t3");
  std::vector<int> tried;
  const std::string target = shared.file("out.scr");
  detail::WriteFileReplacing(target, "script", [&](int attempt) {
    tried.push_back(attempt);
    return "t" + std::to_string(attempt);
  });
  EXPECT_EQ(tried, (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(ReadAll(target), "script");
  EXPECT_EQ(Names(shared.path), (std::set<std::string>{"out.scr", "t0", "t1", "t2", "t3"}));
  EXPECT_TRUE(fs::is_symlink(shared.path / "t0") && fs::is_symlink(shared.path / "t1"));
  EXPECT_TRUE(fs::is_empty(shared.path / "t2"));
  EXPECT_EQ(ReadAll(precious), "the victim's data");
  EXPECT_EQ(Names(victim.path), std::set<std::string>{"precious.txt"});

  // Every name taken: a refusal, and still nothing touched.
  const std::string message = Refusal([&] {
    detail::WriteFileReplacing(shared.file("other.png"), "x", [](int) { return "t0"; });
  });
  EXPECT_NE(message.find("временный файл"), std::string::npos) << message;
  EXPECT_EQ(ReadAll(precious), "the victim's data");
}

TEST(WriteFile, RefusalsNameTheFileAndChangeNothing) {
  TempDir shared;
  const std::string locked = shared.file("locked.pdf");
  WriteAll(locked, "earlier");
  fs::permissions(locked, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::create_directory(shared.path / "folder.png");

  const struct {
    std::string path, reason;
  } cases[] = {
      {locked, "файл защищён от записи"},
      {shared.file("folder.png"), "это папка, а не файл"},
      {shared.file("нет/папки/x.dxf"), "папка «" + shared.file("нет/папки") + "» не найдена"},
      {shared.path.string() + "/", "не задано имя файла"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(Refusal([&] { WriteFileReplacing(c.path, "new"); }),
              "Не удалось записать файл «" + c.path + "»: " + c.reason);
  }
  EXPECT_EQ(ReadAll(locked), "earlier");
  EXPECT_EQ(Names(shared.path), (std::set<std::string>{"locked.pdf", "folder.png"}));
}

TEST(WriteFile, NewFileTakesTheUmask) {
  TempDir shared;
  const mode_t previous = umask(027);
  WriteFileReplacing(shared.file("a.png"), "x");
  umask(previous);
  struct stat st {};
  ASSERT_EQ(stat(shared.file("a.png").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// Without the right to write in the folder (an unprivileged user: root may
// write anywhere).
TEST(WriteFile, FolderWithoutWriteRightIsNamed) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes in any folder";
  TempDir shared;
  fs::create_directory(shared.path / "ro");
  fs::permissions(shared.path / "ro", fs::perms::owner_read | fs::perms::owner_exec);
  const std::string target = shared.file("ro/x.dxf");
  EXPECT_EQ(Refusal([&] { WriteFileReplacing(target, "x"); }),
            "Не удалось записать файл «" + target + "»: нет прав на запись в папку «" +
                shared.file("ro") + "»");
}

}  // namespace
}  // namespace virdal
