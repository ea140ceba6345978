// The template and the renderer change how the drawing looks; the script the
// drawing is made from does not: the reference drill's script, byte for byte,
// as the program wrote it before.

#include "tests/cad/CadTestSupport.h"

#include <fstream>
#include <sstream>

namespace virdal::cad::test {
namespace {

TEST(ClassicScript, ReferenceDrillBytesUnchanged) {
  std::ifstream in(SourceDir() / "tests" / "data" / "reference-drill.scr", std::ios::binary);
  ASSERT_TRUE(in);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  EXPECT_TRUE(RealScript() == bytes.str()) << "the script of the drill 2,5 × 14 changed";
}

}  // namespace
}  // namespace virdal::cad::test
