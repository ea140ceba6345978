#include "common/WriteFile.h"

#include "common/OutputTarget.h"
#include "common/SystemError.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace virdal {

namespace {

namespace fs = std::filesystem;

constexpr int kAttempts = 100;  // names already taken are passed over this many times

fs::path PathOf(const std::string& utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }

std::string Utf8Of(const fs::path& p) {
  const std::u8string s = p.u8string();
  return std::string(s.begin(), s.end());
}

// A new, unforeseeable name in the target's folder: ".NAME.RANDOM.tmp", the
// target's name cut to 64 bytes (at a character boundary).
std::string RandomName(const fs::path& target) {
  thread_local std::mt19937_64 engine = [] {
    std::random_device device;
    std::seed_seq seed{device(), device(), device(), device(),
                       static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count())};
    return std::mt19937_64(seed);
  }();
  std::string stem = Utf8Of(target.filename());
  if (stem.size() > 64) {
    std::size_t cut = 64;
    while (cut > 0 && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80) --cut;
    stem.resize(cut);
  }
  char suffix[24];
  std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(engine()));
  return "." + stem + "." + suffix + ".tmp";
}

class Writer {
 public:
  explicit Writer(const std::string& path) : target_(PathOf(path)) {
    if (path.empty() || !target_.has_filename() || target_.filename() == "." || target_.filename() == "..")
      fail("не задано имя файла");
    folder_ = target_.parent_path();
  }

  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;
  // Not put in place: the temporary file is closed and removed.
  ~Writer() {
    if (open_) closeQuietly();
    if (ownTemp_) removeTemporary();
  }

  // Opens what the bytes go into: the device or FIFO at the target, or a new
  // temporary file beside it.
  void start(const std::function<std::string(int)>& temporaryName) {
    CheckNotCatalogue(Utf8Of(target_));
    if (openStraight()) {
      straight_ = open_ = true;
      return;
    }
    checkTarget();
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
      temp_ = folder_ / PathOf(temporaryName(attempt));
      if (create()) {
        open_ = ownTemp_ = true;
        return;
      }
    }
    fail("не удаётся создать временный файл в папке «" + shownFolder() + "»");
  }

  void append(std::string_view bytes) {
    if (!open_) fail("файл уже закрыт");
    fill(bytes);
  }

  // The file complete: its bytes on the disk (a device's simply written) and
  // the file closed.
  void complete() {
    if (!open_) return;
    open_ = false;
    finish();
  }

  // Renamed over the target's name; a device needs nothing.
  void putInPlace() {
    complete();
    if (straight_ || placed_) return;
    replace();
    placed_ = true;
    ownTemp_ = false;
  }

  void write(const std::function<std::string(int)>& temporaryName, std::string_view bytes) {
    start(temporaryName);
    append(bytes);
    putInPlace();
  }

 private:
  [[noreturn]] void fail(const std::string& why) const {
    fs::path shown = target_;
    shown.make_preferred();
    throw FileWriteError("Не удалось записать файл «" + Utf8Of(shown) + "»: " + why);
  }
  // Removes the temporary file (ours: it was created exclusively), then fails.
  [[noreturn]] void abandon(const std::string& why) {
    removeTemporary();
    fail(why);
  }

  std::string shownFolder() const {
    std::error_code ec;
    fs::path f = folder_.empty() ? fs::current_path(ec) : folder_;
    f.make_preferred();
    return Utf8Of(f);
  }
  std::string folderMissing() const { return "папка «" + shownFolder() + "» не найдена"; }
  std::string folderDenied() const { return "нет прав на запись в папку «" + shownFolder() + "»"; }
  static std::string diskFull() { return "на диске не хватает места"; }
  static std::string protectedFile() { return "файл защищён от записи"; }
  static std::string isFolder() { return "это папка, а не файл"; }

#ifdef _WIN32
  static std::string systemError(DWORD e) { return "ошибка системы (код " + std::to_string(e) + ")"; }

  std::string reason(DWORD e, bool creating) const {
    switch (e) {
      case ERROR_ACCESS_DENIED:
        return creating ? folderDenied() : "файл открыт другой программой или защищён от записи";
      case ERROR_SHARING_VIOLATION:
      case ERROR_LOCK_VIOLATION: return "файл открыт другой программой";
      case ERROR_PATH_NOT_FOUND:
      case ERROR_FILE_NOT_FOUND:
      case ERROR_BAD_NETPATH: return folderMissing();
      case ERROR_DISK_FULL:
      case ERROR_HANDLE_DISK_FULL: return diskFull();
      case ERROR_WRITE_PROTECT: return "диск защищён от записи";
      case ERROR_INVALID_NAME: return "недопустимое имя файла";
      case ERROR_FILENAME_EXCED_RANGE: return "слишком длинное имя файла";
      default: return systemError(e);
    }
  }

  // Devices are not written to on Windows: the target is always a file.
  void checkTarget() const {
    const DWORD attributes = GetFileAttributesW(target_.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) fail(isFolder());
    if (attributes & FILE_ATTRIBUTE_READONLY) fail(protectedFile());
  }

  bool create() {
    // CREATE_NEW fails on any existing name, a link included: nothing is followed.
    handle_ = CreateFileW(temp_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle_ != INVALID_HANDLE_VALUE) return true;
    const DWORD e = GetLastError();
    if (e == ERROR_FILE_EXISTS || e == ERROR_ALREADY_EXISTS) return false;
    fail(reason(e, true));
  }

  bool openStraight() { return false; }

  void fill(std::string_view rest) {
    while (!rest.empty()) {
      const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(rest.size(), 1u << 30));
      DWORD written = 0;
      if (!WriteFile(handle_, rest.data(), chunk, &written, nullptr) || written == 0) {
        const DWORD e = GetLastError();
        open_ = false;
        closeHandle();
        abandon(reason(e, false));
      }
      rest.remove_prefix(written);
    }
  }

  void finish() {
    if (!FlushFileBuffers(handle_)) {
      const DWORD e = GetLastError();
      closeHandle();
      abandon(reason(e, false));
    }
    if (!closeHandle()) abandon(reason(GetLastError(), false));
  }

  void closeQuietly() { closeHandle(); }

  void replace() {
    if (!MoveFileExW(temp_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      abandon(reason(GetLastError(), false));
  }

  bool closeHandle() {
    const bool ok = CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
    return ok;
  }
  void removeTemporary() {
    if (ownTemp_) DeleteFileW(temp_.c_str());
    ownTemp_ = false;
  }

  HANDLE handle_ = INVALID_HANDLE_VALUE;
#else
  std::string reason(int e) const {
    switch (e) {
      case EACCES:
      case EPERM: return folderDenied();
      case ENOENT:
      case ENOTDIR: return folderMissing();
      case ENOSPC:
      case EDQUOT: return diskFull();
      case EROFS: return "диск доступен только для чтения";
      case EFBIG: return "файл слишком велик для этого диска";
      case ENAMETOOLONG: return "слишком длинное имя файла";
      case EIO: return "ошибка ввода-вывода на диске";
      case EISDIR: return isFolder();
      default: return SystemErrorText(e);
    }
  }

  // Whether the path, taken as the user gave it, names a descriptor this
  // process already holds (/dev/stdout, /dev/fd/N, /proc/self/fd/N): then it
  // is written into, as a shell would, whatever file the descriptor is.
  bool leadsToDescriptor() const {
    const std::string pid = "/proc/" + std::to_string(::getpid()) + "/fd/";
    fs::path p = target_.lexically_normal();
    for (int hop = 0; hop < 40; ++hop) {
      const std::string s = p.string();
      for (const std::string& prefix : {std::string("/dev/fd/"), std::string("/proc/self/fd/"),
                                        std::string("/proc/thread-self/fd/"), pid})
        if (s.compare(0, prefix.size(), prefix) == 0) return true;
      std::error_code ec;
      if (!fs::is_symlink(fs::symlink_status(p, ec))) return false;
      const fs::path to = fs::read_symlink(p, ec);
      if (ec) return false;
      p = (to.is_absolute() ? to : p.parent_path() / to).lexically_normal();
    }
    return false;
  }

  // A character device or a FIFO at the target (or where a link there
  // leads) is written into directly: renaming a file over it would replace
  // the device. A block device or a socket is refused.
  bool openStraight() {
    struct stat st {};
    if (::lstat(target_.c_str(), &st) != 0) return false;
    const bool link = S_ISLNK(st.st_mode);
    if (link && ::stat(target_.c_str(), &st) != 0) return false;  // a dangling link is replaced
    if (S_ISBLK(st.st_mode)) fail("это блочное устройство, а не файл");
    if (S_ISSOCK(st.st_mode)) fail("это сокет, а не файл");
    const bool device = S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode);
    const bool descriptor = link && !device && S_ISREG(st.st_mode) && leadsToDescriptor();
    if (!device && !descriptor) return false;
    // No O_CREAT: only what stands there is opened; a plain name is not
    // followed should a link have been put there since.
    const int flags = O_WRONLY | O_NOCTTY | O_CLOEXEC | (link ? 0 : O_NOFOLLOW) | (descriptor ? O_APPEND : 0);
    int fd = -1;
    do fd = ::open(target_.c_str(), flags);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) fail(errno == EACCES || errno == EPERM ? protectedFile() : reason(errno));
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || opened.st_dev != st.st_dev || opened.st_ino != st.st_ino) {
      ::close(fd);
      fail("файл подменён во время записи");
    }
    fd_ = fd;
    return true;
  }

  // A link at the target is replaced, so only a real file or folder there is
  // looked at.
  void checkTarget() const {
    struct stat st {};
    if (lstat(target_.c_str(), &st) != 0) return;
    if (S_ISDIR(st.st_mode)) fail(isFolder());
    if (!S_ISREG(st.st_mode)) return;
    if ((st.st_mode & 0222) == 0) fail(protectedFile());
    if (faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0) {
      if (errno == EACCES || errno == EPERM) fail(protectedFile());
      if (errno == EROFS) fail(reason(EROFS));
    }
  }

  bool create() {
    // O_EXCL: an existing name, a link included, is never opened.
    fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd_ >= 0) return true;
    if (errno == EEXIST) return false;
    fail(reason(errno));
  }

  void fill(std::string_view rest) {
    while (!rest.empty()) {
      const ssize_t n = ::write(fd_, rest.data(), std::min<std::size_t>(rest.size(), 1u << 30));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        const int e = n < 0 ? errno : EIO;
        open_ = false;
        ::close(fd_);
        if (straight_) fail(reason(e));
        abandon(reason(e));
      }
      rest.remove_prefix(static_cast<std::size_t>(n));
    }
  }

  void finish() {
    if (straight_) {
      if (::close(fd_) != 0 && errno != EINTR) fail(reason(errno));
      return;
    }
    // Some file systems tell a full disk only here or at the close.
    if (::fsync(fd_) != 0 && errno != EINVAL) {
      const int e = errno;
      ::close(fd_);
      abandon(reason(e));
    }
    if (::close(fd_) != 0 && errno != EINTR) abandon(reason(errno));
  }

  void closeQuietly() { ::close(fd_); }

  void replace() {
    if (::rename(temp_.c_str(), target_.c_str()) != 0) abandon(reason(errno));
  }

  void removeTemporary() {
    if (ownTemp_) ::unlink(temp_.c_str());
    ownTemp_ = false;
  }

  int fd_ = -1;
#endif

  fs::path target_;
  fs::path folder_;
  fs::path temp_;
  bool open_ = false;
  bool straight_ = false;
  bool placed_ = false;
  bool ownTemp_ = false;  // the temporary file is ours and still there
};

}  // namespace

namespace detail {

void WriteFileReplacing(const std::string& path, std::string_view bytes,
                        const std::function<std::string(int attempt)>& temporaryName) {
  Writer(path).write(temporaryName, bytes);
}

}  // namespace detail

struct PendingFile::Impl : Writer {
  using Writer::Writer;
};

PendingFile::PendingFile(const std::string& path) : impl_(std::make_unique<Impl>(path)) {
  const fs::path target = PathOf(path);
  impl_->start([&](int) { return RandomName(target); });
}

PendingFile::PendingFile(PendingFile&&) noexcept = default;
PendingFile& PendingFile::operator=(PendingFile&&) noexcept = default;
PendingFile::~PendingFile() = default;

void PendingFile::write(std::string_view bytes) { impl_->append(bytes); }
void PendingFile::complete() { impl_->complete(); }
void PendingFile::putInPlace() { impl_->putInPlace(); }

void WriteFileReplacing(const std::string& path, std::string_view bytes) {
  const fs::path target = PathOf(path);
  detail::WriteFileReplacing(path, bytes, [&](int) { return RandomName(target); });
}

}  // namespace virdal
