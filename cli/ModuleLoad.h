#pragma once
// A module of virdal-cli (a shared library beside the program, or where the
// package installs it), loaded the first time one of its commands needs it:
// its table of entry points, or why there is none, in Russian.

#include <QLibrary>
#include <QString>

#include <string>

namespace virdal::cli {

template <class Entries>
struct LoadedModule {
  const Entries* entries = nullptr;  // null: `failure` says why
  QString failure;
};

// The module file `fileName` opened; kept loaded to the end of the program.
QLibrary& OpenModule(const std::string& fileName);
// «Не удалось загрузить <what> «file»: reason» / «<What> «file» от другой сборки…».
QString ModuleNotLoaded(const QString& what, const QLibrary& library);
QString ModuleOfAnotherBuild(const QString& what, const QLibrary& library);

// Opens `fileName` and takes its table from the function `entryName`; a
// table that `ofThisBuild` refuses is another build's. `what` names the
// module in the messages («модуль рисования»).
template <class Entries>
LoadedModule<Entries> LoadModule(const std::string& fileName, const char* entryName, const QString& what,
                                 bool (*ofThisBuild)(const Entries&)) {
  LoadedModule<Entries> module;
  QLibrary& library = OpenModule(fileName);
  using Get = const Entries* (*)();
  const auto get = reinterpret_cast<Get>(library.resolve(entryName));
  if (!get) {
    module.failure = ModuleNotLoaded(what, library);
  } else if (const Entries* e = get(); !ofThisBuild(*e)) {
    module.failure = ModuleOfAnotherBuild(what, library);
  } else {
    module.entries = e;
  }
  return module;
}

}  // namespace virdal::cli
