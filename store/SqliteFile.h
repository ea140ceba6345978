#pragma once
// The SQLite catalogue's file as the operating system sees it: its place, its
// header, the rights of this process on it, its folder and its log files
// (…-wal, …-shm).

#include <QString>
#include <optional>

namespace virdal::sqlitefile {

// Refuses the forms of a catalogue's place that SQLite reads as no file of
// its own: an empty name (a temporary database), ":memory:" and every
// "file:" URI (memory databases, shared caches, other modes). A drill stored
// there would be reported saved and be gone with the program.
void CheckCatalogueFile(const QString& where);
// Refuses what is not an SQLite file, or an SQLite file cut short, before
// SQLite itself touches it; `shown` is the file's name in messages.
void CheckSqliteHeader(const QString& path, const QString& shown);
// Whether the file header says write-ahead logging.
bool HeaderSaysLog(const QString& path);

QString FolderOf(const QString& path);
// Whether this process may write `path` (by its effective user).
bool MayWrite(const QString& path);
// Whether this process may make and remove files in the folder of `path`.
bool MayWriteFolder(const QString& path);
bool OnReadOnlyFileSystem(const QString& path);

// The kind of network file system the folder of `path` lies on ("cifs",
// "nfs", "fuse" …, or "UNC" / "сетевой диск" on Windows), or nothing for a
// local one. Test hook: a non-empty VIRDAL_TEST_NETWORK_FS in the
// environment is taken for the kind of every folder (for the tests of the
// warning on a machine without a share).
std::optional<QString> NetworkFileSystem(const QString& path);
// The warning for a catalogue on a network file system of `kind`; `exclusive`
// says the catalogue is opened in the exclusive locking mode.
QString NetworkShareWarning(const QString& path, const QString& kind, bool exclusive);

// A reader that SQLite would make create the log files of a catalogue in
// write-ahead-log mode, or that cannot have them made: what is missing and
// the rights needed.
QString MissingLogFilesMessage(const QString& path, bool fileWritable, bool folderWritable);
// The log files of the catalogue at `path` that exist and that this process
// may not write, with their owners and modes; empty when there are none.
QString UnwritableLogFiles(const QString& path);
// Why the catalogue at `path` cannot be written: the log files, the file or
// its folder, named with the rights missing.
QString ReadOnlyCause(const QString& path);

}  // namespace virdal::sqlitefile
