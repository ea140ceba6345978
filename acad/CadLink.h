#pragma once
// The link to a CAD program that draws the script: the same five calls whether
// it is AutoCAD through COM, the built-in drawing engine or a script file.

#include <memory>
#include <string>

namespace virdal {

class CadLink {
 public:
  virtual ~CadLink() = default;

  // Attach to a running CAD program or start one.
  virtual void ConnectAutoCad() = 0;
  // Make it visible.
  virtual void ShowAutoCad() = 0;
  // A new document from the template at this full path (UTF-8); it becomes
  // the active document.
  virtual void AddDocument(const std::string& templatePath) = 0;
  // The whole script (UTF-8) to the active document, in one call.
  virtual void SendCommand(const std::string& script) = 0;
  // Ask the CAD program to quit.
  virtual void CloseAutoCad() = 0;

  // The name of the drawing about to be sent (the drill's designation,
  // UTF-8), for a link that shows or keeps it under a name. Not a call to
  // the CAD program: by default it is ignored.
  virtual void NameDrawing(const std::string& /*name*/) {}
};

// Delivers a finished script: connect, show, new document from the template,
// send. Stops at the first failing step; nothing is sent after it.
void DeliverScript(CadLink& link, const std::string& templatePath, const std::string& script);

// The folder of the running executable, ending with its path separator.
std::string ExecutableFolder();

}  // namespace virdal
