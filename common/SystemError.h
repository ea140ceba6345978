#pragma once
// The program's own Russian words for the operating system's error codes
// that reach a user inside a message, instead of the system's English text.

#include <string>
#include <system_error>

namespace virdal {

// The reason `e` (an errno value) in Russian, lower case: «файл не найден».
// A code the program has no words for is told by its number.
std::string SystemErrorText(int e);

// The same for an error code of the standard library (generic or system
// category); another category's own text is kept.
std::string SystemErrorText(const std::error_code& code);

// Why the file `path` (UTF-8) cannot be opened for reading, in Russian:
// «файл не найден», «это папка, а не файл», «нет прав на чтение файла» …;
// empty when it can be. For the messages of a failed read.
std::string ReadProblem(const std::string& path);

// Whether the disk holding `folder` (UTF-8) has no room left to speak of
// (under 1 MiB free for this user): what an input/output error of a database
// there most likely means.
bool DiskFullAt(const std::string& folder);

}  // namespace virdal
