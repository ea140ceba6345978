#pragma once
// What the window tests share: a catalogue in a temporary folder, the message
// boxes and beeps recorded instead of shown, a CAD link that records calls,
// the design window's controls found by their names, and the steps a
// designer takes in it.

#include "acad/CadLink.h"
#include "store/Catalogue.h"
#include "shell/MessageBoxes.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;

#include <memory>
#include <string>
#include <vector>

namespace virdal {
class DesignWindow;
class DrillTableModel;
class SiteLabel;
}  // namespace virdal

namespace virdal::test {

struct ShownMessage {
  MessageKind kind;
  QString title;
  QString text;
  QMessageBox::StandardButtons buttons;
  QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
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

// A CAD link that keeps what it was sent; `failAt` names a call that throws
// (std::bad_alloc with `outOfMemory`).
struct FakeCadLink : CadLink {
  struct Log {
    std::vector<std::string> calls;
    std::string script;
    std::string failAt;
    bool outOfMemory = false;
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

// The design window's controls and menu items, found by their object names.
struct DesignControls {
  explicit DesignControls(DesignWindow& window);
  QRadioButton* newDrill;
  QRadioButton* earlierDrill;
  QLineEdit* diameter;
  QLineEdit* depth;
  QComboBox* drillList;
  QPushButton* calculate;
  QPushButton* draw;
  QPushButton* closeCad;
  QAction* calculateAction;
  QAction* drillTableAction;
  QAction* drawAction;
  QMenu* helpMenu;
  QAction* aboutAction;
  QAction* exitAction;
  QAction* importAction;
  SiteLabel* siteLabel;
};

// Designs a new drill in the window as a designer does: the mode, both
// texts typed and left, "Рассчитать сверло".
void DesignInWindow(DesignWindow& window, const QString& diameter, const QString& depth);
// Chooses entry `index` of the drill list, as a click in its drop-down does.
void ChooseListed(DesignWindow& window, int index);

// Makes `window` the active window as a window manager does, and processes
// what is pending so that a late deactivation (an earlier window's going, on
// a loaded machine) cannot take it back; true once it stays active.
bool MakeActive(QWidget& window);

// The grid column of the view's column `name`, or -1.
int GridColumn(const char* name);
// The text the drill table shows in `row` for the view's column `name`.
QString Cell(const DrillTableModel& rows, int row, const char* name);

}  // namespace virdal::test
