#pragma once
// What an output file may not be, and what kind of thing stands at a path.
//
// The open catalogue is a file like any other to the writer of a user's
// files: a drawing saved under its name, or under the name of one of its
// logs (…-wal, …-shm, …-journal, which may not exist yet), would replace
// every drill. The program registers each catalogue file it opens, and the
// writer refuses such a target, whatever path leads to it: another spelling
// of the folder (the folder is compared by identity: device and inode, on
// Windows the volume serial and file index), a symbolic link at the target,
// or another hard link of the catalogue file.

#include <string>

namespace virdal {

// The catalogue at `path` (UTF-8, an SQLite file that may not exist yet) is
// never a target of an output. Holds for the rest of the process.
void ProtectFromOutput(const std::string& path);

// Throws FileWriteError («Не удалось записать файл «…»: это каталог сверл
// «…» …») when `target` is a registered catalogue or one of its logs.
void CheckNotCatalogue(const std::string& target);

// What stands at a path, a link followed.
enum class FileKind { Missing, Regular, Folder, CharDevice, Fifo, BlockDevice, Socket, Other };
FileKind KindAt(const std::string& path);

// The kind in Russian, for a message: «папка», «символьное устройство» …
std::string KindName(FileKind kind);

// Removes from `folder` the temporary files WriteFileReplacing leaves when
// its process is killed (".NAME.RANDOM.tmp", RANDOM 16 hexadecimal digits)
// that are regular files of the current user untouched for over an hour;
// another name, kind or owner is left alone. Returns how many were removed.
int RemoveStaleTemporaryFiles(const std::string& folder);

// Whether `name` is a temporary name of WriteFileReplacing.
bool IsTemporaryFileName(const std::string& name);

}  // namespace virdal
