#pragma once
// Writing a user's file (a drawing, a picture, a script) so that neither a
// failure nor another user's planted link can do harm.
//
// The bytes go into a new temporary file in the target's folder, created
// exclusively under a name nobody can know beforehand (a name that already
// exists, as a file or a link, is never opened but passed over). Only when
// it is complete is it renamed over the target's name: the name itself is
// replaced, so a symbolic link planted there is replaced too, never followed,
// and a failure leaves an earlier file of that name as it was. The new file
// gets the permissions new files get (the umask on POSIX, the folder's
// inherited security on Windows).
//
// A character device or a FIFO at the target (/dev/null, /dev/stdout, a
// pipe) is written into directly, with no temporary file; a block device or
// a socket is refused. The open catalogue and its logs are refused as
// targets (see OutputTarget.h).

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace virdal {

// The file could not be written; what() is the Russian message, which names
// the file and the reason («Не удалось записать файл «…»: …»).
class FileWriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Writes `bytes` as the file `path` (UTF-8) as described above. An existing
// target that is write-protected (read-only, or with no write permission for
// the user) is refused, not replaced; so is a folder of that name.
void WriteFileReplacing(const std::string& path, std::string_view bytes);

// A user's file written in pieces, in the same way: the pieces go into the
// new temporary file (a device or a FIFO at the target is written into
// directly), complete() puts its bytes on the disk and closes it, and
// putInPlace() renames it over the target's name. Dropped before it is put
// in place, the temporary file is removed and the target is left as it was.
// Many files can be completed first and renamed afterwards, so that each is
// whole before it takes its name. Every step throws FileWriteError, removing
// the temporary file.
class PendingFile {
 public:
  explicit PendingFile(const std::string& path);
  PendingFile(PendingFile&&) noexcept;
  PendingFile& operator=(PendingFile&&) noexcept;
  ~PendingFile();

  void write(std::string_view bytes);
  void complete();
  void putInPlace();  // completes it first when that was not done

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

namespace detail {
// The same, with the temporary file's names (in the target's folder) given
// by `temporaryName(attempt)` for attempt 0, 1, …: tests plant links there.
void WriteFileReplacing(const std::string& path, std::string_view bytes,
                        const std::function<std::string(int attempt)>& temporaryName);
}  // namespace detail

}  // namespace virdal
