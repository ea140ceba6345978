#include "SystemError.h"

#include <cerrno>
#include <filesystem>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#endif

namespace virdal {

std::string SystemErrorText(int e) {
  switch (e) {
    case ENOENT: return "файл не найден";
    case ENOTDIR: return "одна из папок пути — не папка";
    case EISDIR: return "это папка, а не файл";
    case EACCES:
    case EPERM: return "нет прав доступа";
    case ENAMETOOLONG: return "слишком длинное имя файла";
    case ELOOP: return "слишком много символических ссылок в пути";
    case ENOSPC: return "на диске не хватает места";
#ifdef EDQUOT
    case EDQUOT: return "исчерпана дисковая квота";
#endif
    case EROFS: return "диск доступен только для чтения";
    case EFBIG: return "файл слишком велик для этого диска";
    case EIO: return "ошибка ввода-вывода на диске";
    case EMFILE:
    case ENFILE: return "открыто слишком много файлов";
    case ENOMEM: return "не хватает памяти";
    case EBUSY: return "файл занят";
    case ETXTBSY: return "файл занят выполняемой программой";
    case EEXIST: return "файл уже существует";
    case EINVAL: return "недопустимый аргумент";
    case ENXIO:
    case ENODEV: return "устройство недоступно";
    case EPIPE: return "канал закрыт читающей стороной";
    case EAGAIN: return "ресурс временно недоступен";
    case EINTR: return "прервано сигналом";
    case EXDEV: return "файл на другом диске";
    default: return "ошибка системы (код " + std::to_string(e) + ")";
  }
}

std::string SystemErrorText(const std::error_code& code) {
  if (code.category() == std::generic_category()) return SystemErrorText(code.value());
#ifndef _WIN32
  if (code.category() == std::system_category()) return SystemErrorText(code.value());
#else
  if (code.category() == std::system_category()) {
    // The Windows codes a file operation meets, by their errno equivalents.
    const std::error_condition c = code.default_error_condition();
    if (c.category() == std::generic_category()) return SystemErrorText(c.value());
    return "ошибка системы (код " + std::to_string(code.value()) + ")";
  }
#endif
  return code.message();
}

std::string ReadProblem(const std::string& path) {
  namespace fs = std::filesystem;
  if (path.empty()) return "не задано имя файла";
  const fs::path p(std::u8string(path.begin(), path.end()));
  std::error_code ec;
  const fs::file_status st = fs::status(p, ec);
  if (ec && ec != std::errc::no_such_file_or_directory) return SystemErrorText(ec);
  if (!fs::exists(st)) return "файл не найден";
  if (fs::is_directory(st)) return "это папка, а не файл";
#ifndef _WIN32
  if (::access(path.c_str(), R_OK) != 0) return errno == EACCES ? "нет прав на чтение файла" : SystemErrorText(errno);
#endif
  return {};
}

bool DiskFullAt(const std::string& folder) {
  constexpr unsigned long long kRoom = 1 << 20;
  const std::string at = folder.empty() ? "." : folder;
#ifdef _WIN32
  const std::filesystem::path p(std::u8string(at.begin(), at.end()));
  ULARGE_INTEGER available{};
  return GetDiskFreeSpaceExW(p.c_str(), &available, nullptr, nullptr) && available.QuadPart < kRoom;
#else
  struct statvfs fs {};
  return ::statvfs(at.c_str(), &fs) == 0 &&
         static_cast<unsigned long long>(fs.f_bavail) * fs.f_frsize < kRoom;
#endif
}

}  // namespace virdal
