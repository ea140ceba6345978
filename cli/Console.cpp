#include "cli/Console.h"

#include <algorithm>
#include <cstdio>
#include <string>

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace virdal::cli {

namespace {

std::FILE* File(Stream stream) { return stream == Stream::Out ? stdout : stderr; }

#if defined(_WIN32)

struct ConsoleStream {
  HANDLE handle = nullptr;
  bool console = false;
  std::string pending;  // the first bytes of a character the last write cut
};

ConsoleStream Open(DWORD id) {
  ConsoleStream s;
  s.handle = GetStdHandle(id);
  DWORD mode = 0;
  s.console = s.handle != nullptr && s.handle != INVALID_HANDLE_VALUE && GetConsoleMode(s.handle, &mode) != 0;
  // The progress bar clears its line with an escape sequence, which a
  // console of Windows 10 and later interprets when asked to.
  if (s.console) SetConsoleMode(s.handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
  return s;
}

ConsoleStream& Of(Stream stream) {
  static ConsoleStream out = Open(STD_OUTPUT_HANDLE);
  static ConsoleStream err = Open(STD_ERROR_HANDLE);
  return stream == Stream::Out ? out : err;
}

// How many bytes at the end of `s` begin a character that is not complete.
std::size_t CutTail(const std::string& s) {
  const std::size_t n = s.size();
  for (std::size_t back = 1; back <= 3 && back <= n; ++back) {
    const auto c = static_cast<unsigned char>(s[n - back]);
    if ((c & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    return length > back ? back : 0;
  }
  return 0;
}

bool WriteConsoleText(ConsoleStream& s, std::string_view utf8) {
  std::string text = s.pending;
  text.append(utf8);
  const std::size_t cut = CutTail(text);
  s.pending = text.substr(text.size() - cut);
  text.resize(text.size() - cut);
  if (text.empty()) return true;
  const int wide = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (wide <= 0) return false;
  std::wstring w(static_cast<std::size_t>(wide), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), w.data(), wide);
  // A console takes a limited amount at once: long texts go in pieces.
  constexpr std::size_t kPiece = 8192;
  for (std::size_t at = 0; at < w.size(); at += kPiece) {
    const DWORD length = static_cast<DWORD>(std::min(kPiece, w.size() - at));
    DWORD written = 0;
    if (!WriteConsoleW(s.handle, w.data() + at, length, &written, nullptr)) return false;
  }
  return true;
}

#endif

}  // namespace

bool Write(Stream stream, std::string_view utf8) {
#if defined(_WIN32)
  ConsoleStream& s = Of(stream);
  if (s.console) {
    // Whatever the C library still holds goes first, in order.
    std::fflush(File(stream));
    return WriteConsoleText(s, utf8);
  }
#endif
  return std::fwrite(utf8.data(), 1, utf8.size(), File(stream)) == utf8.size();
}

bool Flush(Stream stream) { return std::fflush(File(stream)) == 0; }

bool IsTerminal(Stream stream) {
#if defined(_WIN32)
  return Of(stream).console;
#else
  return isatty(stream == Stream::Out ? STDOUT_FILENO : STDERR_FILENO) == 1;
#endif
}

}  // namespace virdal::cli
