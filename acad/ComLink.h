#pragma once
// AutoCAD through COM automation (Windows only): late-bound IDispatch calls by
// name on the automation object "AutoCAD.Application". A link is used on the
// thread that created it, which it keeps in a single-threaded apartment.

#include "acad/CadLink.h"
#include "acad/ComSupport.h"

#include <stdexcept>
#include <string>

namespace virdal {

// A failed automation step: the message (UTF-8, Russian) names the step and
// gives the HRESULT in hex.
class ComError : public std::runtime_error {
 public:
  ComError(const std::string& message, HRESULT hr) : std::runtime_error(message), hr_(hr) {}
  HRESULT hresult() const { return hr_; }

 private:
  HRESULT hr_;
};

// Every call throws ComError when its step fails; none is retried.
class ComLink final : public CadLink {
 public:
  // Puts the calling thread into a single-threaded apartment (create the link
  // on the window thread); throws std::runtime_error when COM cannot start.
  ComLink();
  // Releases AcadApp without quitting AutoCAD.
  ~ComLink() override;
  ComLink(const ComLink&) = delete;
  ComLink& operator=(const ComLink&) = delete;

  // A new object from "AutoCAD.Application"; when that fails, the running
  // one. It replaces AcadApp (the previous reference is released).
  void ConnectAutoCad() override;
  // Visible = true.
  void ShowAutoCad() override;
  // Documents.Add(templatePath).
  void AddDocument(const std::string& templatePath) override;
  // ActiveDocument.SendCommand(script), the whole script in one string.
  void SendCommand(const std::string& script) override;
  // Application.Quit(); AcadApp stays set.
  void CloseAutoCad() override;

  bool connected() const { return static_cast<bool>(AcadApp); }

 private:
  com::Apartment apartment_;
  com::DispatchPtr AcadApp;
};

}  // namespace virdal
