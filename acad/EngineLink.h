#pragma once
// The built-in drawing engine behind the CAD link: the same calls as AutoCAD
// through COM. There is nothing to start or show; a new document is made from
// the template Shablon.dxf, the script runs on it as on the CAD program's
// command line, and the drawing stays available for the windows, the renderer
// and the DXF writer until the next document or quit.

#include "acad/CadLink.h"
#include "cad/Interpreter.h"
#include "cad/Model.h"

#include <memory>
#include <string>
#include <vector>

namespace virdal {

class EngineLink : public CadLink {
 public:
  EngineLink() = default;

  // Nothing to attach to: the engine is part of the program.
  void ConnectAutoCad() override {}
  // Nothing to show: the windows show document().
  void ShowAutoCad() override {}
  // A new document from the template. The path the program gives is that of
  // the CAD template (…/Shablon.dwt); the engine opens Shablon.dxf from the
  // same folder (a path ending in .dxf is opened as it is). Throws
  // cad::DxfError naming the file when it is missing or unreadable.
  void AddDocument(const std::string& templatePath) override;
  // Runs the whole script on the current document. Throws std::runtime_error
  // when there is no document.
  void SendCommand(const std::string& script) override;
  // Quits: the document and its messages are dropped.
  void CloseAutoCad() override;

  // The current document; nullptr before AddDocument and after CloseAutoCad.
  std::shared_ptr<const cad::Drawing> document() const { return document_; }
  // The engine's messages about the scripts sent to the current document.
  const std::vector<cad::Message>& messages() const { return messages_; }
  // The messages, one a line.
  std::string messageText() const;
  // The template file the current document was made from.
  const std::string& templateFile() const { return templateFile_; }

  // The template file the engine opens for a template path given to AddDocument.
  static std::string EngineTemplateFor(const std::string& templatePath);

 private:
  std::shared_ptr<cad::Drawing> document_;
  std::vector<cad::Message> messages_;
  std::string templateFile_;
};

}  // namespace virdal
