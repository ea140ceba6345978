#pragma once
// What the Wine tests share: Windows paths under Wine's drive Z:, texts as
// the automation test double logs them, and the calls a draw makes on it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

namespace virdal::test {

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The Windows form of a path under Wine's drive Z: (the Unix root).
inline std::string WinPath(const std::filesystem::path& p) {
  std::string s = "Z:" + std::filesystem::absolute(p).lexically_normal().string();
  std::replace(s.begin(), s.end(), '/', '\\');
  return s;
}

// A text as the double's log writes it: in double quotes, with \\, \", \r,
// \n, \t and \xNN escapes.
inline std::string Logged(const std::string& utf8) {
  std::string out = "\"";
  char buf[8];
  for (unsigned char c : utf8) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          std::snprintf(buf, sizeof buf, "\\x%02X", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

// The calls of one draw on the application `app` (its startup drawing being
// document `doc` - 1), the new drawing `doc` and the collection `docs`.
inline std::vector<std::string> DrawCalls(int app, int docs, int doc, const std::string& templatePath) {
  const std::string a = "Application#" + std::to_string(app);
  const std::string c = "Documents#" + std::to_string(docs);
  const std::string d = "Document#" + std::to_string(doc);
  return {
      "GetIDsOfNames " + a + " Visible -> S_OK 1",
      "Invoke " + a + ".Visible PROPERTYPUT named=[DISPID_PROPERTYPUT] args=[VT_BOOL -1] -> S_OK",
      "GetIDsOfNames " + a + " Documents -> S_OK 2",
      "Create " + c,
      "Invoke " + a + ".Documents PROPERTYGET named=[] args=[] -> S_OK " + c,
      "GetIDsOfNames " + c + " Add -> S_OK 1",
      "Create " + d,
      "Invoke " + c + ".Add METHOD named=[] args=[VT_BSTR " + Logged(templatePath) + "] -> S_OK " + d,
      "Destroy " + c,
      "GetIDsOfNames " + a + " ActiveDocument -> S_OK 3",
      "Invoke " + a + ".ActiveDocument PROPERTYGET named=[] args=[] -> S_OK " + d,
      "GetIDsOfNames " + d + " SendCommand -> S_OK 1",
      "Invoke " + d + ".SendCommand METHOD named=[] args=[VT_BSTR <script>] -> S_OK",
  };
}

// «Закрыть AutoCad»: the application asked for itself, then to quit.
inline std::vector<std::string> QuitCalls(int app) {
  const std::string a = "Application#" + std::to_string(app);
  return {"GetIDsOfNames " + a + " Application -> S_OK 4",
          "Invoke " + a + ".Application PROPERTYGET named=[] args=[] -> S_OK " + a,
          "GetIDsOfNames " + a + " Quit -> S_OK 5", "Invoke " + a + ".Quit METHOD named=[] args=[] -> S_OK"};
}

inline std::vector<std::string> Created(int app, int startupDoc) {
  const std::string a = "Application#" + std::to_string(app);
  return {"Create " + a, "Create Document#" + std::to_string(startupDoc),
          "CreateInstance -> S_OK " + a};
}

inline std::vector<std::string> Destroyed(int app, std::vector<int> docs) {
  std::vector<std::string> lines;
  for (int d : docs) lines.push_back("Destroy Document#" + std::to_string(d));
  lines.push_back("Destroy Application#" + std::to_string(app));
  return lines;
}

inline std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// Replaces every logged SendCommand argument by <script> after checking it
// equals the expected script exactly; reports the first differing byte.
inline std::vector<std::string> CheckSentScripts(std::vector<std::string> log, const std::string& script,
                                          int expectedSends) {
  const std::string head = ".SendCommand METHOD named=[] args=[VT_BSTR ";
  const std::string tail = "] -> S_OK";
  const std::string expected = Logged(script);
  int sends = 0;
  for (std::string& line : log) {
    const size_t h = line.find(head);
    if (h == std::string::npos) continue;
    ++sends;
    const size_t from = h + head.size();
    const size_t to = line.size() >= tail.size() && line.ends_with(tail) ? line.size() - tail.size()
                                                                         : line.size();
    const std::string sent = line.substr(from, to - from);
    if (sent != expected) {
      size_t i = 0;
      while (i < sent.size() && i < expected.size() && sent[i] == expected[i]) ++i;
      ADD_FAILURE() << "SendCommand argument differs from virdal-cli script at logged byte " << i
                    << " of " << expected.size() << ":\n sent:     …"
                    << sent.substr(i > 40 ? i - 40 : 0, 80) << "\n expected: …"
                    << expected.substr(i > 40 ? i - 40 : 0, 80);
    }
    line = line.substr(0, from) + "<script>" + line.substr(to);
  }
  EXPECT_EQ(sends, expectedSends);
  return log;
}

inline bool Contains(const std::vector<std::string>& log, const std::string& part) {
  return std::any_of(log.begin(), log.end(),
                     [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

}  // namespace virdal::test
