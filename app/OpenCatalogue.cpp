#include "OpenCatalogue.h"

#include "OutputTarget.h"

#include <QDir>
#include <QSettings>
#include <QUrl>

namespace virdal {

namespace {

// An SQLite catalogue is a regular file, or a name with nothing there yet
// (a new catalogue). Anything else is refused before SQLite touches it:
// SQLite would open a device or a pipe and leave its journal beside it.
// The file is then kept from being overwritten by any output of the program.
void CheckCatalogueFile(const QString& where) {
  if (IsPostgresAddress(where) || where.trimmed().isEmpty() || where == ":memory:" ||
      where.startsWith("file:", Qt::CaseInsensitive))
    return;  // a server, or a form the store refuses with its own message
  const FileKind kind = KindAt(where.toStdString());
  if (kind != FileKind::Missing && kind != FileKind::Regular)
    throw CatalogueError(("Каталог «" + QDir::toNativeSeparators(where) + "» — не файл каталога: это " +
                          QString::fromStdString(KindName(kind)) +
                          ". Укажите путь к файлу каталога.")
                             .toStdString());
  ProtectFromOutput(where.toStdString());
}

}  // namespace

CatalogueOptions::SqliteLocking SqliteLockingSetting() {
  // The program's settings (shell/Settings.h names them).
  const QSettings settings(QStringLiteral("Virdal"), QStringLiteral("Virdal"));
  return ParseSqliteLocking(settings.value(QStringLiteral("SqliteLocking")).toString());
}

std::unique_ptr<Catalogue> OpenCatalogue(const QString& where, CatalogueOptions options,
                                         const PasswordPrompt& askPassword) {
  CheckCatalogueFile(where);
  if (options.sqliteLocking == CatalogueOptions::SqliteLocking::Auto && !IsPostgresAddress(where))
    options.sqliteLocking = SqliteLockingSetting();
  try {
    return OpenCatalogue(where, options);
  } catch (const CatalogueError& e) {
    const CatalogueError::Reason reason = e.reason();
    if (!askPassword || (reason != CatalogueError::Reason::PasswordNeeded &&
                         reason != CatalogueError::Reason::PasswordRefused))
      throw;
    const std::optional<QString> password =
        askPassword(QUrl(where).toDisplayString(QUrl::RemovePassword), reason);
    if (!password || password->isEmpty()) throw;
    options.password = *password;
  }
  return OpenCatalogue(where, options);
}

}  // namespace virdal
