#pragma once
// Golden scripts: the exact bytes of many drills' drawing scripts kept in one
// file of tests/data/golden, each under a line naming its drill. A script that
// changes is told by its drill and the first byte that differs, with a few
// bytes of context on either side. VIRDAL_WRITE_GOLDEN=1 in the environment
// writes the file anew from the scripts at hand (then review its diff).
//
// The file: for each script, a line "# NAME", the script's bytes (CR ending
// every answer, no line feed inside), a line feed.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace virdal::test {

using NamedScripts = std::vector<std::pair<std::string, std::string>>;

inline std::string GoldenPath(const std::string& file) {
  return std::string(VIRDAL_GOLDEN_DIR) + "/" + file;
}

inline std::map<std::string, std::string> ReadGolden(const std::string& path, std::vector<std::string>* order) {
  std::ifstream in(path, std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::map<std::string, std::string> out;
  std::size_t at = 0;
  while (at < all.size()) {
    const std::size_t nameEnd = all.find('\n', at);
    if (nameEnd == std::string::npos || all.compare(at, 2, "# ") != 0) break;
    const std::string name = all.substr(at + 2, nameEnd - at - 2);
    const std::size_t end = all.find('\n', nameEnd + 1);
    if (end == std::string::npos) break;
    out[name] = all.substr(nameEnd + 1, end - nameEnd - 1);
    if (order) order->push_back(name);
    at = end + 1;
  }
  return out;
}

// Shows a piece of a script with CR as "⏎".
inline std::string Shown(const std::string& s, std::size_t from, std::size_t n) {
  std::string out;
  for (std::size_t i = from; i < s.size() && i < from + n; ++i) out += s[i] == '\r' ? std::string("⏎") : std::string(1, s[i]);
  return out;
}

inline void ExpectGoldenScripts(const std::string& file, const NamedScripts& scripts) {
  const std::string path = GoldenPath(file);
  if (const char* w = std::getenv("VIRDAL_WRITE_GOLDEN"); w && std::string(w) == "1") {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (const auto& [name, script] : scripts) out << "# " << name << '\n' << script << '\n';
    ASSERT_TRUE(out.good()) << "cannot write " << path;
    return;
  }
  std::vector<std::string> order;
  const std::map<std::string, std::string> golden = ReadGolden(path, &order);
  ASSERT_FALSE(golden.empty()) << path << " holds no scripts (VIRDAL_WRITE_GOLDEN=1 writes it)";
  EXPECT_EQ(order.size(), scripts.size()) << path << ": a different set of drills";
  for (const auto& [name, script] : scripts) {
    const auto it = golden.find(name);
    if (it == golden.end()) {
      ADD_FAILURE() << name << ": no golden script in " << path;
      continue;
    }
    const std::string& want = it->second;
    if (script == want) continue;
    std::size_t i = 0;
    while (i < script.size() && i < want.size() && script[i] == want[i]) ++i;
    const std::size_t from = i < 40 ? 0 : i - 40;
    ADD_FAILURE() << name << ": the script differs from " << file << " at byte " << i << " (lengths "
                  << script.size() << " and " << want.size() << " golden)\n  golden: …" << Shown(want, from, 80)
                  << "…\n  now:    …" << Shown(script, from, 80) << "…";
  }
}

}  // namespace virdal::test
