// message-box-check PROGRAM [ARGS...]: starts PROGRAM, waits up to a minute
// for its message box (a dialog window of PROGRAM's titled «Вирдал»), prints
// the box's title and text as UTF-8 lines, closes it with its OK button and
// prints PROGRAM's exit status. Exit status 0 when a box was seen, 1 when
// PROGRAM ended or the minute passed without one.

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::string Utf8(const std::wstring& w) {
  if (w.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string s(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
  return s;
}

std::wstring Quoted(const std::wstring& a) {
  std::wstring q = L"\"";
  std::size_t slashes = 0;
  for (wchar_t c : a) {
    if (c == L'\\') {
      ++slashes;
      continue;
    }
    q.append(c == L'"' ? 2 * slashes + 1 : slashes, L'\\');
    slashes = 0;
    q += c;
  }
  q.append(2 * slashes, L'\\');
  return q + L"\"";
}

struct Search {
  DWORD process;
  HWND found = nullptr;
};

BOOL CALLBACK OfProcess(HWND hwnd, LPARAM param) {
  auto* s = reinterpret_cast<Search*>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  wchar_t cls[64] = {};
  GetClassNameW(hwnd, cls, 64);
  // A box is taken once it shows: it is made first and given its title
  // and text before that, and a loaded machine can be asked in between.
  if (pid == s->process && std::wstring(cls) == L"#32770" && IsWindowVisible(hwnd)) {
    s->found = hwnd;
    return FALSE;
  }
  return TRUE;
}

void Say(const std::string& line) {
  const std::string l = line + "\n";
  std::fwrite(l.data(), 1, l.size(), stdout);
  std::fflush(stdout);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) {
    Say("message-box-check PROGRAM [ARGS...]");
    return 2;
  }
  std::wstring command = Quoted(argv[1]);
  for (int i = 2; i < argc; ++i) command += L" " + Quoted(argv[i]);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    Say("not started: " + std::to_string(GetLastError()));
    return 1;
  }
  Search search{pi.dwProcessId};
  for (int i = 0; i < 600 && !search.found; ++i) {
    if (WaitForSingleObject(pi.hProcess, 100) == WAIT_OBJECT_0) break;
    EnumWindows(OfProcess, reinterpret_cast<LPARAM>(&search));
  }
  int status = 1;
  if (search.found) {
    for (int i = 0; i < 50 && GetWindowTextLengthW(search.found) == 0; ++i) Sleep(100);
    wchar_t text[2048] = {};
    GetWindowTextW(search.found, text, 2048);
    Say("title: " + Utf8(text));
    // The text of a message box is its static control 0xFFFF.
    text[0] = 0;
    GetDlgItemTextW(search.found, 0xFFFF, text, 2048);
    Say("text: " + Utf8(text));
    PostMessageW(search.found, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    status = 0;
  } else {
    Say("no message box");
  }
  if (WaitForSingleObject(pi.hProcess, 30000) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 124);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  Say("exit: " + std::to_string(code));
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return status;
}
