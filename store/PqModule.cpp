#include "store/PqModule.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include <mutex>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace virdal::pq {

namespace {

QString ProgramFolder() {
#if defined(_WIN32)
  wchar_t buf[32768];
  const DWORD n = GetModuleFileNameW(nullptr, buf, 32768);
  return QFileInfo(QString::fromWCharArray(buf, static_cast<int>(n))).absolutePath();
#else
  return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).absolutePath();
#endif
}

}  // namespace

const EntryPoints* Module() {
  static const EntryPoints* entry = nullptr;
  static std::once_flag once;
  std::call_once(once, [] {
    QStringList places{ProgramFolder()};
#if !defined(_WIN32)
    places << QStringLiteral("/usr/lib/virdal");
#endif
    for (const QString& folder : places) {
      // Kept loaded to the end of the program: connections use what it set.
      auto* library = new QLibrary(QDir(folder).filePath(QString::fromLatin1(kModuleName)));
      const auto get = reinterpret_cast<VirdalPqEntry>(library->resolve(kEntryName));
      if (!get) {
        delete library;
        continue;
      }
      const EntryPoints* e = get();
      if (e->version == kModuleVersion) {
        entry = e;
        return;
      }
      library->unload();
      delete library;
    }
  });
  return entry;
}

}  // namespace virdal::pq
