// The module virdal-pq: the catalogue's direct calls to libpq. Only the
// table's function is exported.

#include "store/PqModule.h"

#include <libpq-fe.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {

// Tries a libpq connection without blocking, polling until it succeeds, fails or runs out of time,
// then reports the error text and whether a password was wanted. The connection is closed before
// returning, since only the answer is kept. A second function sets whether an open connection
// prints or drops its notices. Both are reached through the table of function pointers that the
// exported function returns.
void AskServer(const char* const* keys, const char* const* values, int timeoutMs, bool* needsPassword,
               char* message, std::size_t size) {
  *needsPassword = false;
  if (size > 0) message[0] = '\0';
  PGconn* conn = PQconnectStartParams(keys, values, 0);
  if (!conn) return;
  // Errors are written as "SEVERITY:  SQLSTATE" from here on.
  PQsetErrorVerbosity(conn, PQERRORS_SQLSTATE);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  PostgresPollingStatusType polling = PGRES_POLLING_WRITING;
  while (PQstatus(conn) != CONNECTION_BAD && polling != PGRES_POLLING_OK && polling != PGRES_POLLING_FAILED &&
         std::chrono::steady_clock::now() < deadline) {
    polling = PQconnectPoll(conn);
    if (polling == PGRES_POLLING_READING || polling == PGRES_POLLING_WRITING)
      std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  // Also taken when the deadline passed in mid-handshake, where the status is neither OK nor BAD.
  if (PQstatus(conn) != CONNECTION_OK) {
    *needsPassword = PQconnectionNeedsPassword(conn) != 0;
    if (size > 0) {
      // The text belongs to conn, so it is copied before PQfinish frees it.
      std::strncpy(message, PQerrorMessage(conn), size - 1);
      message[size - 1] = '\0';
    }
  }
  PQfinish(conn);
}

void PrintNotice(void*, const char* message) { std::fputs(message, stderr); }
void DropNotice(void*, const char*) {}

void QuietNotices(void* pgconn, bool print) {
  if (pgconn) PQsetNoticeProcessor(static_cast<PGconn*>(pgconn), print ? PrintNotice : DropNotice, nullptr);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const virdal::pq::EntryPoints* virdal_pq_entry_points() {
  static const virdal::pq::EntryPoints entry{virdal::pq::kModuleVersion, &AskServer, &QuietNotices};
  return &entry;
}
