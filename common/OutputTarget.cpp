#include "OutputTarget.h"

#include "WriteFile.h"

#include <chrono>
#include <filesystem>
#include <mutex>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace virdal {

namespace {

namespace fs = std::filesystem;

fs::path PathOf(const std::string& utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }

std::string Utf8Of(fs::path p) {
  p.make_preferred();
  const std::u8string s = p.u8string();
  return std::string(s.begin(), s.end());
}

// The logs SQLite keeps beside a catalogue, by the suffix of their names.
constexpr const char* kLogSuffixes[] = {"", "-wal", "-shm", "-journal"};

struct Catalogue {
  fs::path folder;  // absolute
  fs::path name;
};

std::mutex registryMutex;
std::vector<Catalogue>& Registry() {
  static std::vector<Catalogue> r;
  return r;
}

fs::path FolderOf(const fs::path& p) {
  const fs::path f = p.parent_path();
  return f.empty() ? fs::path(".") : f;
}

#ifdef _WIN32
struct Identity {
  DWORD volume = 0, high = 0, low = 0;
  bool operator==(const Identity&) const = default;
};

// The identity of the file or folder at `p`, links followed.
bool IdentityOf(const fs::path& p, Identity& id) {
  const HANDLE h = CreateFileW(p.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool ok = GetFileInformationByHandle(h, &info);
  CloseHandle(h);
  if (!ok) return false;
  id = {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
  return true;
}

// Windows names differ in case only as the same file.
bool SameName(const fs::path& a, const fs::path& b) {
  return CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

// The path a link at `p` leads to (the file must exist); `p` itself otherwise.
fs::path Resolved(const fs::path& p) {
  const DWORD attributes = GetFileAttributesW(p.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return p;
  const HANDLE h = CreateFileW(p.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return p;
  std::wstring buffer(32768, L'\0');
  const DWORD n = GetFinalPathNameByHandleW(h, buffer.data(), static_cast<DWORD>(buffer.size()),
                                            FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  CloseHandle(h);
  if (n == 0 || n >= buffer.size()) return p;
  buffer.resize(n);
  return fs::path(buffer);
}
#else
struct Identity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const Identity&) const = default;
};

bool IdentityOf(const fs::path& p, Identity& id) {
  struct stat st {};
  if (::stat(p.c_str(), &st) != 0) return false;
  id = {st.st_dev, st.st_ino};
  return true;
}

bool SameName(const fs::path& a, const fs::path& b) { return a == b; }

// The path the chain of links at `p` ends in (that path may not exist).
fs::path Resolved(fs::path p) {
  for (int hop = 0; hop < 40; ++hop) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(p, ec))) return p;
    const fs::path to = fs::read_symlink(p, ec);
    if (ec) return p;
    p = to.is_absolute() ? to : FolderOf(p) / to;
  }
  return p;
}
#endif

bool SameFolder(const fs::path& a, const fs::path& b) {
  Identity x, y;
  return IdentityOf(a, x) && IdentityOf(b, y) && x == y;
}

}  // namespace

void ProtectFromOutput(const std::string& path) {
  std::error_code ec;
  const fs::path p = fs::absolute(PathOf(path), ec);
  if (ec || !p.has_filename()) return;
  std::vector<Catalogue> add{{p.parent_path(), p.filename()}};
  // A catalogue reached through a link has its logs beside the file itself.
  if (const fs::path real = Resolved(p); real != p) {
    const fs::path r = fs::absolute(real, ec);
    if (!ec && r.has_filename()) add.push_back({r.parent_path(), r.filename()});
  }
  const std::lock_guard lock(registryMutex);
  for (Catalogue& c : add) Registry().push_back(std::move(c));
}

void CheckNotCatalogue(const std::string& target) {
  std::vector<Catalogue> catalogues;
  {
    const std::lock_guard lock(registryMutex);
    catalogues = Registry();
  }
  if (catalogues.empty()) return;
  const fs::path given = PathOf(target);
  std::vector<fs::path> forms{given};
  if (const fs::path real = Resolved(given); real != given) forms.push_back(real);
  Identity targetFile;
  const bool targetExists = IdentityOf(given, targetFile);
  for (const Catalogue& c : catalogues) {
    const std::string shown = Utf8Of(c.folder / c.name);
    const auto refuse = [&](const std::string& what) {
      throw FileWriteError("Не удалось записать файл «" + Utf8Of(given) + "»: " + what + " «" + shown +
                           "»; выберите другое имя файла");
    };
    Identity catalogueFile;
    if (targetExists && IdentityOf(c.folder / c.name, catalogueFile) && catalogueFile == targetFile)
      refuse("это открытый каталог сверл");
    for (const fs::path& form : forms) {
      if (!form.has_filename()) continue;
      for (const char* suffix : kLogSuffixes) {
        const fs::path name = PathOf(Utf8Of(c.name) + suffix);
        if (!SameName(form.filename(), name) || !SameFolder(FolderOf(form), c.folder)) continue;
        if (*suffix == '\0') refuse("это открытый каталог сверл");
        refuse(std::string("это служебный файл «") + suffix + "» каталога сверл");
      }
    }
  }
}

FileKind KindAt(const std::string& path) {
  std::error_code ec;
  const fs::file_status st = fs::status(PathOf(path), ec);
  switch (st.type()) {
    case fs::file_type::not_found:
    case fs::file_type::none: return FileKind::Missing;
    case fs::file_type::regular: return FileKind::Regular;
    case fs::file_type::directory: return FileKind::Folder;
    case fs::file_type::character: return FileKind::CharDevice;
    case fs::file_type::fifo: return FileKind::Fifo;
    case fs::file_type::block: return FileKind::BlockDevice;
    case fs::file_type::socket: return FileKind::Socket;
    default: return FileKind::Other;
  }
}

std::string KindName(FileKind kind) {
  switch (kind) {
    case FileKind::Missing: return "файла нет";
    case FileKind::Regular: return "файл";
    case FileKind::Folder: return "папка";
    case FileKind::CharDevice: return "символьное устройство";
    case FileKind::Fifo: return "именованный канал";
    case FileKind::BlockDevice: return "блочное устройство";
    case FileKind::Socket: return "сокет";
    case FileKind::Other: break;
  }
  return "не обычный файл";
}

bool IsTemporaryFileName(const std::string& name) {
  // "." NAME "." 16 hexadecimal digits ".tmp", NAME not empty.
  constexpr std::size_t kTail = 1 + 16 + 4;
  if (name.size() < 1 + 1 + kTail || name[0] != '.') return false;
  if (name.compare(name.size() - 4, 4, ".tmp") != 0) return false;
  const std::size_t dot = name.size() - kTail;
  if (name[dot] != '.') return false;
  for (std::size_t i = dot + 1; i < name.size() - 4; ++i) {
    const char c = name[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

int RemoveStaleTemporaryFiles(const std::string& folder) {
  int removed = 0;
  std::error_code ec;
  const fs::path dir = folder.empty() ? fs::path(".") : PathOf(folder);
  for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const fs::path& p = it->path();
    const std::u8string u = p.filename().u8string();
    if (!IsTemporaryFileName(std::string(u.begin(), u.end()))) continue;
#ifdef _WIN32
    std::error_code e;
    if (!fs::is_regular_file(fs::symlink_status(p, e))) continue;
    const auto age = fs::file_time_type::clock::now() - fs::last_write_time(p, e);
    if (e || age < std::chrono::hours(1)) continue;
    if (fs::remove(p, e)) ++removed;
#else
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
    if (::time(nullptr) - st.st_mtime < 3600) continue;
    if (::unlink(p.c_str()) == 0) ++removed;
#endif
  }
  return removed;
}

}  // namespace virdal
