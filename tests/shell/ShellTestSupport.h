#pragma once
// What the window tests share: a catalogue in a temporary folder, the message
// boxes and beeps recorded instead of shown, a CAD link that records calls.

#include "CadLink.h"
#include "Catalogue.h"
#include "MessageBoxes.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

namespace virdal::test {

struct ShownMessage {
  MessageKind kind;
  QString title;
  QString text;
};

// Records every box and beep; answers questions with `answer`.
class MessageRecorder {
 public:
  MessageRecorder();
  ~MessageRecorder();
  std::vector<ShownMessage> messages;
  int beeps = 0;
  QMessageBox::StandardButton answer = QMessageBox::Yes;
  QStringList texts() const;
  void clear() {
    messages.clear();
    beeps = 0;
  }
};

// A CAD link that keeps what it was sent; `failAt` names a call that throws.
struct FakeCadLink : CadLink {
  struct Log {
    std::vector<std::string> calls;
    std::string script;
    std::string failAt;
  };
  explicit FakeCadLink(std::shared_ptr<Log> log) : log(std::move(log)) {}
  void ConnectAutoCad() override { Call("ConnectAutoCad"); }
  void ShowAutoCad() override { Call("ShowAutoCad"); }
  void AddDocument(const std::string&) override { Call("AddDocument"); }
  void SendCommand(const std::string& script) override {
    Call("SendCommand");
    log->script = script;
  }
  void CloseAutoCad() override { Call("CloseAutoCad"); }
  void Call(const std::string& name);
  std::shared_ptr<Log> log;
};

// A catalogue file in a temporary folder, made the program's catalogue.
class TempCatalogue {
 public:
  TempCatalogue();
  ~TempCatalogue();
  QString path() const { return dir_.filePath("sverla.db"); }
  // Designs drills (diameter, depth) straight into the catalogue; their ids.
  std::vector<int> design(const std::vector<std::pair<double, double>>& holes);
  // A fresh connection of its own, for checking what the windows wrote.
  std::unique_ptr<Catalogue> open() const;
  // Runs one statement on the file (test set-up).
  void exec(const QString& sql) const;
  // One value of a query on the file.
  QVariant value(const QString& sql) const;

 private:
  QTemporaryDir dir_;
};

}  // namespace virdal::test
