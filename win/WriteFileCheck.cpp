// write-file-check FOLDER: the Windows side of WriteFileReplacing, for the
// tests under Wine. In FOLDER (where the test has planted links: link.svg at
// the target, t0 and t1 at temporary names, t2 a folder) it writes, replaces
// and is refused as a user's files are, printing "ok NAME" or "fail NAME:
// why" a line; the exit status is 1 when anything failed. Last, a catalogue
// there is protected and written under its other spellings. The test then looks
// at what is behind the links.

#include "OutputTarget.h"
#include "WriteFile.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

int failures = 0;

void Say(const std::string& line) {
  const std::string l = line + "\n";
  std::fwrite(l.data(), 1, l.size(), stdout);
}

void Check(bool ok, const std::string& name, const std::string& why = {}) {
  Say((ok ? "ok " : "fail ") + name + (ok || why.empty() ? "" : ": " + why));
  if (!ok) ++failures;
}

std::string Utf8(const fs::path& p) {
  const std::u8string s = p.u8string();
  return std::string(s.begin(), s.end());
}

std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The message of the refusal, or empty when the file was written.
std::string Refusal(const fs::path& target, const std::string& bytes) {
  try {
    virdal::WriteFileReplacing(Utf8(target), bytes);
  } catch (const virdal::FileWriteError& e) {
    return e.what();
  }
  return {};
}

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) return 2;
  _setmode(_fileno(stdout), _O_BINARY);
  const fs::path folder(argv[1]);

  const fs::path drawing = folder / L"чертёж.dxf";
  Check(Refusal(drawing, "first").empty() && Read(drawing) == "first", "new");
  Check(Refusal(drawing, "second").empty() && Read(drawing) == "second", "replace");

  const fs::path locked = folder / L"locked.pdf";
  std::ofstream(locked, std::ios::binary) << "earlier";
  SetFileAttributesW(locked.c_str(), FILE_ATTRIBUTE_READONLY);
  const std::string lockedMessage = Refusal(locked, "new");
  Check(EndsWith(lockedMessage, "»: файл защищён от записи") && Read(locked) == "earlier", "read-only",
        lockedMessage);
  SetFileAttributesW(locked.c_str(), FILE_ATTRIBUTE_NORMAL);

  const std::string missing = Refusal(folder / L"нет" / L"x.png", "x");
  Check(missing.find("не найдена") != std::string::npos, "missing folder", missing);

  Check(Refusal(folder / L"link.svg", "drawing").empty(), "link at the target");

  std::string taken;
  try {
    virdal::detail::WriteFileReplacing(Utf8(folder / L"out.scr"), "script",
                                       [](int attempt) { return "t" + std::to_string(attempt); });
  } catch (const virdal::FileWriteError& e) {
    taken = e.what();
  }
  Check(taken.empty() && Read(folder / L"out.scr") == "script", "taken temporary names", taken);

  // The open catalogue and its logs are no target, whatever the spelling:
  // the name in another case, the folder by another path, a hard link.
  const fs::path catalogue = folder / L"Сверла.db";
  std::ofstream(catalogue, std::ios::binary) << "catalogue";
  fs::create_directory(folder / L"sub");
  CreateHardLinkW((folder / L"hard.db").c_str(), catalogue.c_str(), nullptr);
  virdal::ProtectFromOutput(Utf8(catalogue));
  for (const fs::path& target : {folder / L"СВЕРЛА.DB", folder / L"сверла.db-WAL", folder / L"Сверла.db-journal",
                                 folder / L"sub" / L".." / L"Сверла.db-shm", folder / L"hard.db"}) {
    const std::string refused = Refusal(target, "drawing");
    Check(refused.find("каталог") != std::string::npos && refused.find(Utf8(catalogue)) != std::string::npos,
          "catalogue " + Utf8(target.filename()), refused);
  }
  Check(Refusal(folder / L"Сверла.db.dxf", "drawing").empty(), "beside the catalogue");
  Check(Read(catalogue) == "catalogue", "catalogue kept");
  return failures == 0 ? 0 : 1;
}
