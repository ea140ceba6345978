#include "acad/CadLink.h"

#include <filesystem>
#if defined(_WIN32)
#include <windows.h>
#endif

namespace virdal {

void DeliverScript(CadLink& link, const std::string& templatePath, const std::string& script) {
  link.ConnectAutoCad();
  link.ShowAutoCad();
  link.AddDocument(templatePath);
  link.SendCommand(script);
}

std::string ExecutableFolder() {
#if defined(_WIN32)
  wchar_t buf[32768];
  const DWORD n = GetModuleFileNameW(nullptr, buf, 32768);
  std::filesystem::path p(std::wstring(buf, n));
  auto u8 = p.parent_path().u8string();
  return std::string(u8.begin(), u8.end()) + "\\";
#else
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return "./";
  return p.parent_path().string() + "/";
#endif
}

}  // namespace virdal
