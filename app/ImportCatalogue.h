#pragma once
// Importing a legacy Access catalogue (.mdb), for the windows and virdal-cli
// alike.

#include <QString>
#include <functional>
#include <optional>

#include "store/Catalogue.h"

namespace virdal {

// How the file's rows go into the catalogue, given whether it is empty:
// true adds them under new ids, false keeps their ids (refused when the
// catalogue holds drills); nothing cancels the import, nothing written.
using ImportAppendChoice = std::function<std::optional<bool>(bool catalogueEmpty)>;

// What an append does with the file's drills whose designation is in use,
// given those designations; nothing cancels the import, nothing written.
using ImportClashChoice = std::function<std::optional<ClashAnswer>(const QStringList& designations)>;

// Reads and checks the whole file first, so that a file refused leaves the
// catalogue as it was (`catalogue` is not even called: nothing is opened or
// created); then gets the catalogue from `catalogue`, lets `append` choose,
// and, for an append whose designations clash, `clash` (unset: the import is
// refused, naming them); then writes the rows in one transaction (all or
// nothing). `progress` runs over both halves (every row counts twice: once
// read, once written); `writing` is called once the questions are answered,
// before the rows are written. Nothing when a choice cancelled. Throws
// ImportError / CatalogueError.
std::optional<ImportCounts> ImportCatalogue(const QString& mdbPath,
                                            const std::function<Catalogue&()>& catalogue,
                                            const ImportAppendChoice& append,
                                            const RowProgress& progress = {},
                                            const ImportClashChoice& clash = {},
                                            const std::function<void()>& writing = {});

}  // namespace virdal
