#pragma once
// The few calls the catalogue makes to the PostgreSQL client library itself,
// beside Qt's PostgreSQL driver: why a server refused a connection (a
// password wanted or refused, the SQLSTATE), and keeping the server's notices
// off standard error. They live in a module of their own (virdal-pq), loaded
// only when a PostgreSQL catalogue is opened, so that the programs do not
// link libpq and its network and security libraries, which only Qt's driver
// (loaded by Qt for a PostgreSQL catalogue) needs.

#include <cstddef>

namespace virdal::pq {

struct EntryPoints {
  // Both sides are built together; a module of another build is refused.
  int version;
  // Connects with libpq's keywords and values (lists ending with a null),
  // waiting at most `timeoutMs`. Writes whether the server wanted a
  // password none of libpq's usual places gave, and libpq's error message
  // with the SQLSTATE in it (cut to `size` bytes, always ended with a NUL).
  void (*askServer)(const char* const* keys, const char* const* values, int timeoutMs, bool* needsPassword,
                    char* message, std::size_t size);
  // The server's notices on the connection `pgconn` (a PGconn*) dropped, or
  // with `print` written to standard error.
  void (*quietNotices)(void* pgconn, bool print);
};

inline constexpr int kModuleVersion = 1;
inline constexpr const char* kModuleName = "virdal-pq";
inline constexpr const char* kEntryName = "virdal_pq_entry_points";

// The module's entry points, loaded the first time they are asked for: from
// beside the program, else from the installed place (/usr/lib/virdal).
// Null when there is none (the Windows build has no libpq yet): the
// catalogue then says less about a refused connection.
const EntryPoints* Module();

}  // namespace virdal::pq

extern "C" {
using VirdalPqEntry = const virdal::pq::EntryPoints* (*)();
}
