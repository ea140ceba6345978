// Where the program finds its helpers and data: beside the executable (the
// build folder, the Windows folder) first, else where the package installs
// them, seen from /usr/bin.

#include "common/ProgramFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using virdal::ProgramFileKind;
using virdal::ProgramFilePathFrom;

namespace {

struct Tree {
  fs::path root = fs::temp_directory_path() / ("virdal-program-files-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
  Tree() {
    fs::remove_all(root);
    fs::create_directories(root / "usr/bin");
  }
  ~Tree() { fs::remove_all(root); }
  void Put(const std::string& relative) {
    fs::create_directories((root / relative).parent_path());
    std::ofstream(root / relative) << "x";
  }
  std::string Bin() const { return (root / "usr/bin").string(); }
  std::string At(const std::string& relative) const { return (root / relative).string(); }
};

}  // namespace

TEST(ProgramFiles, BesideTheExecutableThenTheInstalledPlaceOfItsKind) {
  struct Case {
    const char* name;
    ProgramFileKind kind;
    std::vector<std::string> present;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"virdal-mdb-read", ProgramFileKind::Helper, {"usr/bin/virdal-mdb-read", "usr/lib/virdal/virdal-mdb-read"},
       "usr/bin/virdal-mdb-read"},
      {"virdal-mdb-read", ProgramFileKind::Helper, {"usr/lib/virdal/virdal-mdb-read"}, "usr/lib/virdal/virdal-mdb-read"},
      {"Shablon.dxf", ProgramFileKind::Data, {"usr/share/virdal/Shablon.dxf"}, "usr/share/virdal/Shablon.dxf"},
      // A helper is not taken from the data folder, nor data from the helpers'.
      {"Shablon.dxf", ProgramFileKind::Data, {"usr/lib/virdal/Shablon.dxf"}, "usr/bin/Shablon.dxf"},
      {"virdal-mdb-read", ProgramFileKind::Helper, {"usr/share/virdal/virdal-mdb-read"}, "usr/bin/virdal-mdb-read"},
      // Nowhere: the place beside the executable, for the message.
      {"virdal-cli-pictures.so", ProgramFileKind::Helper, {}, "usr/bin/virdal-cli-pictures.so"},
  };
  for (const Case& c : cases) {
    Tree t;
    for (const auto& p : c.present) t.Put(p);
    EXPECT_EQ(ProgramFilePathFrom(t.Bin(), c.name, c.kind), t.At(c.expected)) << c.name << " with " << c.present.size();
  }
}
