#include "common/ProgramFiles.h"

#include <filesystem>
#if defined(_WIN32)
#include <windows.h>
#endif

namespace virdal {

namespace fs = std::filesystem;

namespace {

std::string Utf8(const fs::path& p) {
  const auto u8 = p.u8string();
  return std::string(u8.begin(), u8.end());
}

}  // namespace

std::string ExecutableDirectory() {
#if defined(_WIN32)
  wchar_t buf[32768];
  const DWORD n = GetModuleFileNameW(nullptr, buf, 32768);
  if (n == 0 || n >= 32768) return {};
  return Utf8(fs::path(std::wstring(buf, n)).parent_path());
#else
  std::error_code ec;
  const fs::path p = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : p.parent_path().string();
#endif
}

std::string ProgramFilePathFrom(const std::string& executableDirectory, std::string_view name,
                                ProgramFileKind kind) {
  const fs::path folder = fs::u8path(executableDirectory);
  const fs::path file = fs::u8path(name);
  const fs::path beside = folder / file;
  std::error_code ec;
  if (fs::exists(beside, ec)) return Utf8(beside);
  const fs::path installed = folder.parent_path() / (kind == ProgramFileKind::Helper ? "lib" : "share") / "virdal" / file;
  if (fs::exists(installed, ec)) return Utf8(installed);
  return Utf8(beside);
}

std::string ProgramFilePath(std::string_view name, ProgramFileKind kind) {
  return ProgramFilePathFrom(ExecutableDirectory(), name, kind);
}

}  // namespace virdal
