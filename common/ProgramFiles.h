#pragma once
// Where the program finds its own files. In the build folder and in the
// Windows program's folder they lie beside the executable; an installed
// package keeps the helper programs and modules in ../lib/virdal and the data
// (the engine's template) in ../share/virdal, seen from the executable's
// folder (/usr/bin).

#include <string>
#include <string_view>

namespace virdal {

enum class ProgramFileKind {
  Helper,  // a program or module the programs start or load (installed in lib/virdal)
  Data,    // a file they read (installed in share/virdal)
};

// The folder of the running executable, without a trailing separator; empty
// when it cannot be told.
std::string ExecutableDirectory();

// The file `name` of the program: beside the executable when it is there,
// else in the installed place of its kind when it is there, else the path
// beside the executable (so that a message names where it was looked for).
std::string ProgramFilePath(std::string_view name, ProgramFileKind kind);

// The same, from a given executable folder (for the tests).
std::string ProgramFilePathFrom(const std::string& executableDirectory, std::string_view name,
                                ProgramFileKind kind);

}  // namespace virdal
