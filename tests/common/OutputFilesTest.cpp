// Every file virdal-cli writes for a user (the DXF, PDF, SVG and PNG of a
// drawing, the .scr script) goes through the one writer: a link planted at
// the target is replaced, a write-protected target and a full disk are told
// with the same Russian message whatever the format.

#include "tests/common/FileTestSupport.h"

#include <gtest/gtest.h>


#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace virdal::test;

// The command line that writes `target`, by its extension.
std::string Command(const std::string& db, const std::string& target) {
  const std::string cli = Quote(VIRDAL_CLI) + " --db " + Quote(db);
  if (fs::path(target).extension() == ".scr") return cli + " script --id 1 --scr " + Quote(target);
  return cli + " draw --id 1 -o " + Quote(target);
}

const std::vector<std::string> kOutputs = {"чертёж.dxf", "чертёж.pdf", "чертёж.svg", "чертёж.png",
                                           "сверло.scr"};

class OutputFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    const Outcome r = RunShell(Quote(VIRDAL_CLI) + " --db " + Quote(db) + " design --diameter 2,5 --depth 14",
                           work.path);
    ASSERT_EQ(r.status, 0) << r.err;
  }
  TempDir work;  // the catalogue
  TempDir shared;
  std::string db = (work.path / "sverla.db").string();
};

TEST_F(OutputFiles, LinkPlantedAtTheTargetIsReplaced) {
  TempDir victim;
  const fs::path precious = victim.path / "precious.txt";
  WriteAll(precious, "the victim's data");
  for (const std::string& name : kOutputs) {
    SCOPED_TRACE(name);
    const fs::path target = shared.path / name;
    fs::create_symlink(precious, target);
    const Outcome r = RunShell(Command(db, target.string()), work.path);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(fs::is_symlink(target));
    EXPECT_GT(fs::file_size(target), 1000u);
  }
  EXPECT_EQ(ReadAll(precious), "the victim's data");
  EXPECT_EQ(std::distance(fs::directory_iterator(shared.path), fs::directory_iterator()),
            static_cast<long>(kOutputs.size()));
}

TEST_F(OutputFiles, WriteProtectedTargetSameMessageForEveryFormat) {
  for (const std::string& name : kOutputs) {
    SCOPED_TRACE(name);
    const fs::path target = shared.path / name;
    WriteAll(target, "earlier");
    fs::permissions(target, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const Outcome r = RunShell(Command(db, target.string()), work.path);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "virdal-cli: Не удалось записать файл «" + target.string() +
                         "»: файл защищён от записи\n");
    EXPECT_EQ(ReadAll(target), "earlier");
  }
}

// A disk with no room: a small file system of its own (a mount namespace, so
// no privilege is needed where the system allows user namespaces).
TEST_F(OutputFiles, FullDiskIsToldInRussian) {
  if (RunShell("unshare -rm true", work.path).status != 0) GTEST_SKIP() << "no user namespaces here";
  const fs::path disk = shared.path / "disk";
  fs::create_directory(disk);
  for (const std::string& name : kOutputs) {
    SCOPED_TRACE(name);
    const std::string target = (disk / name).string();
    // The command runs on a 4 KiB file system, then the folder is listed.
    const Outcome r = RunShell("unshare -rm sh -c " +
                               Quote("mount -t tmpfs -o size=4k tmpfs " + Quote(disk.string()) + " && " +
                                     Command(db, target) + "; echo \"status $?\"; ls -A " +
                                     Quote(disk.string())),
                           work.path);
    EXPECT_EQ(r.out, "status 1\n") << "the folder must be left empty";
    EXPECT_EQ(r.err, "virdal-cli: Не удалось записать файл «" + target + "»: на диске не хватает места\n");
  }
}

}  // namespace
