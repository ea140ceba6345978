#pragma once
// The script-file link: instead of driving a CAD program, it keeps the
// template path and the script it is given and writes the script out in the
// two forms a user can take to any CAD program:
//   <base>.txt  the script exactly as a CAD program's SendCommand would get
//               it: UTF-8, character 13 after every answer, nothing else;
//   <base>.scr  a script file for the CAD program's SCRIPT command: one answer
//               a line, CR LF line ends, Unicode with a byte order mark (or
//               the Windows-1251 code page for releases before Unicode).
// Before running the .scr the user makes a new drawing from the template
// (Shablon.dwt); the script draws into the current drawing.

#include "acad/CadLink.h"

#include <string>
#include <string_view>

namespace virdal {

enum class ScriptFileEncoding {
  Utf8,    // UTF-8 with a byte order mark (the default)
  Utf16,   // UTF-16 little endian with a byte order mark ("Unicode" in Notepad)
  Cp1251,  // the Russian ANSI code page, no mark, for old non-Unicode releases
};

// The .scr lines of a script: every carriage return becomes CR LF. A blank
// inside an answer stays as it is: the SCRIPT command, like SendCommand,
// takes it as Enter outside text prompts, so the file does what the script
// does. Throws std::invalid_argument when the script holds a line feed (it
// would split an answer) or does not end with a carriage return.
std::string ScriptFileLines(std::string_view script);

// The bytes of the .scr file for `script` in `encoding`. Throws
// std::invalid_argument when the script is not UTF-8 or, for Cp1251, holds a
// character that code page lacks (the message names it).
std::string ScriptFileBytes(std::string_view script,
                            ScriptFileEncoding encoding = ScriptFileEncoding::Utf8);

// UTF-8 text in Windows-1251; throws std::invalid_argument naming the first
// character that has no place in it.
std::string Utf8ToCp1251(std::string_view text);

class ScriptFileLink : public CadLink {
 public:
  // `folder` (UTF-8) must exist when the script is sent; `baseName` is the
  // name of both files without extension.
  explicit ScriptFileLink(std::string folder, std::string baseName = "Сверло",
                          ScriptFileEncoding encoding = ScriptFileEncoding::Utf8);

  // Checks that the output folder exists; there is no program to start.
  void ConnectAutoCad() override;
  // Nothing to show.
  void ShowAutoCad() override {}
  // Keeps the template path.
  void AddDocument(const std::string& templatePath) override;
  // Keeps the script and writes both files (the .scr first, then the raw one).
  void SendCommand(const std::string& script) override;
  // Nothing to quit: the files stay as written.
  void CloseAutoCad() override {}

  const std::string& templatePath() const { return templatePath_; }
  const std::string& script() const { return script_; }
  // Full paths (UTF-8) of the two files.
  std::string rawScriptPath() const;
  std::string scriptFilePath() const;

 private:
  std::string folder_;
  std::string baseName_;
  ScriptFileEncoding encoding_;
  std::string templatePath_;
  std::string script_;
};

}  // namespace virdal
