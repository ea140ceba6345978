#include "OpenCatalogue.h"

#include <QSettings>
#include <QUrl>

namespace virdal {

CatalogueOptions::SqliteLocking SqliteLockingSetting() {
  // The program's settings (shell/Settings.h names them).
  const QSettings settings(QStringLiteral("Virdal"), QStringLiteral("Virdal"));
  return ParseSqliteLocking(settings.value(QStringLiteral("SqliteLocking")).toString());
}

std::unique_ptr<Catalogue> OpenCatalogue(const QString& where, CatalogueOptions options,
                                         const PasswordPrompt& askPassword) {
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
