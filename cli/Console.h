#pragma once
// Every write of virdal-cli to standard output and standard error: UTF-8
// bytes. A pipe or a file gets the bytes as they are. On Windows a stream
// that is a console gets the text as UTF-16 through WriteConsoleW, so that
// Russian reads right whatever the console's code page (866 in cmd).

#include <string_view>

namespace virdal::cli {

enum class Stream { Out, Err };

// Writes `utf8` to the stream; false when it could not be written (a closed
// pipe: errno is EPIPE then). A character split between two writes is
// shown whole with the second.
bool Write(Stream stream, std::string_view utf8);
// Flushes what the stream holds; false when it could not be written.
bool Flush(Stream stream);
// Whether the stream is a terminal (a console on Windows).
bool IsTerminal(Stream stream);

}  // namespace virdal::cli
