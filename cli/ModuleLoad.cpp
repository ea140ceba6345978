#include "cli/ModuleLoad.h"

#include "common/ProgramFiles.h"

#include <QDir>

namespace virdal::cli {

QLibrary& OpenModule(const std::string& fileName) {
  return *new QLibrary(QString::fromStdString(ProgramFilePath(fileName, ProgramFileKind::Helper)));
}

QString ModuleNotLoaded(const QString& what, const QLibrary& library) {
  return QStringLiteral("Не удалось загрузить %1 «%2»: %3")
      .arg(what, QDir::toNativeSeparators(library.fileName()), library.errorString());
}

QString ModuleOfAnotherBuild(const QString& what, const QLibrary& library) {
  return QStringLiteral("%1 «%2» от другой сборки программы: переустановите её")
      .arg(what.left(1).toUpper() + what.mid(1), QDir::toNativeSeparators(library.fileName()));
}

}  // namespace virdal::cli
