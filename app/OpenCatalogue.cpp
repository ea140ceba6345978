#include "OpenCatalogue.h"

#include <QUrl>

namespace virdal {

std::unique_ptr<Catalogue> OpenCatalogue(const QString& where, CatalogueOptions options,
                                         const PasswordPrompt& askPassword) {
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
