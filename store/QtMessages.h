#pragma once
// Qt's own messages on standard error.

namespace virdal {

// Qt and its SQL drivers print warnings of their own, in English, when a
// database server restarts under a running program ("QSqlQuery::exec:
// database not open", "Unable to free statement: ..."). The program tells
// every failure itself, in Russian, so these are dropped: call this first in
// main(). With VIRDAL_DEBUG set in the environment they are printed as
// before; a fatal message always is.
void KeepQtMessagesForDebugging();

}  // namespace virdal
