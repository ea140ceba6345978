#pragma once
// Opening the catalogue, for the windows and virdal-cli alike: a PostgreSQL
// server that wants a password none of the usual places gave, or refuses the
// one they gave, is answered by asking the user.

#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "Catalogue.h"

namespace virdal {

// Asks the user for the password of the catalogue server at `where` (shown
// without any password); `reason` says whether none was given or the one
// given was refused. Nothing: the user cancelled.
using PasswordPrompt =
    std::function<std::optional<QString>(const QString& where, CatalogueError::Reason reason)>;

// The setting SqliteLocking ("exclusive", "normal"; else Auto: exclusive on a
// network file system), read for every open of an SQLite catalogue.
CatalogueOptions::SqliteLocking SqliteLockingSetting();

// Opens the catalogue at `where` (see the store's OpenCatalogue); a path
// where something other than a regular file stands (a folder, a device, a
// pipe) is refused first, and an SQLite file is kept from every output of
// the program from then on (ProtectFromOutput). An SQLite catalogue whose
// options leave the locking to Auto is locked as the setting SqliteLocking
// says. When the
// server wants a password or refuses the one given, and `askPassword` is
// set, asks it once and opens again with the answer; a cancel or a second
// refusal is thrown as the CatalogueError it is. The password stays in the
// catalogue's options, in memory, for as long as the catalogue lives (its
// reconnections use it): never written anywhere.
std::unique_ptr<Catalogue> OpenCatalogue(const QString& where, CatalogueOptions options,
                                         const PasswordPrompt& askPassword);

}  // namespace virdal
