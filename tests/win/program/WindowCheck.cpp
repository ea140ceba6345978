// Drives the program's windows as a user would, one step per argument, and
// writes what the windows show on standard output (UTF-8, one line a fact):
//   virdal-window-check [-platform offscreen] STEP...
//   choose TEXT   "Выбрать ранее проектируемое сверло", then the entry of
//                 the drill list that holds TEXT, chosen in its drop-down list
//   draw          presses the draw button («Вычертить в AutoCad» with AutoCAD)
//   close         presses «Закрыть AutoCad »
//   password TEXT (first) the answer to every password the windows ask for
//   setting       (first, after password) the catalogue of the setting
//                 Database, as a start without --db opens it
// Every message box is written ("message: TITLE | TEXT") and closed with its
// OK button (a question with its first, the offer of the built-in engine with
// «Нет»); every password asked for is written ("password asked: LABEL") and
// answered, or cancelled when no answer was given. The program starts as
// virdal does (splash, then the design
// window) on the catalogue of the current folder, and ends as it does, with
// its windows destroyed.

#include "shell/Program.h"
#include "shell/Settings.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {

void Say(const QString& line) {
  const QByteArray b = (line + '\n').toUtf8();
  std::fwrite(b.constData(), 1, static_cast<size_t>(b.size()), stdout);
  std::fflush(stdout);
}

QWidget* DesignWindow() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->windowTitle().startsWith(QStringLiteral("Проектирование сверла"))) return w;
  return nullptr;
}

template <class W>
W* Find(QWidget* in, const QString& text) {
  for (W* w : in->findChildren<W*>())
    if (w->text().trimmed() == text) return w;
  throw std::runtime_error("нет элемента «" + text.toStdString() + "»");
}

template <class W>
W* Named(QWidget* in, const char* name) {
  if (W* w = in->findChild<W*>(QString::fromLatin1(name))) return w;
  throw std::runtime_error(std::string("нет элемента ") + name);
}

void Click(QWidget* w) {
  if (!w->isVisible() || !w->isEnabled())
    throw std::runtime_error("недоступен: " + w->objectName().toStdString() + " «" +
                             w->property("text").toString().toStdString() + "»");
  QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
  QTest::qWait(100);
}

// The drill list: the combo box of the design window that is shown.
QComboBox* DrillList(QWidget* window) {
  for (QComboBox* c : window->findChildren<QComboBox*>())
    if (c->isVisible()) return c;
  throw std::runtime_error("нет списка сверл");
}

void Choose(QWidget* window, const QString& text) {
  Click(Find<QRadioButton>(window, QStringLiteral("Выбрать ранее проектируемое сверло")));
  QComboBox* list = DrillList(window);
  int row = -1;
  for (int i = 0; i < list->count() && row < 0; ++i)
    if (list->itemText(i).contains(text)) row = i;
  if (row < 0) throw std::runtime_error("в списке сверл нет «" + text.toStdString() + "»");
  list->showPopup();
  QTest::qWait(200);
  QAbstractItemView* view = list->view();
  const QRect cell = view->visualRect(view->model()->index(row, list->modelColumn()));
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
  QTest::qWait(200);
  Say("chosen: " + list->currentText());
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  QApplication app(argc, argv);
  QStringList steps = app.arguments().mid(1);
  std::optional<QString> password;
  if (steps.size() >= 2 && steps[0] == "password") {
    password = steps[1];
    steps = steps.mid(2);
  }
  bool fromSetting = false;
  if (!steps.isEmpty() && steps[0] == "setting") {
    fromSetting = true;
    steps = steps.mid(1);
  }

  // Message boxes are answered as they come, also inside a handler's own
  // event loop.
  QTimer boxes;
  QObject::connect(&boxes, &QTimer::timeout, [password] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(w);
      if (!box || !box->isVisible() || box->property("answered").toBool()) continue;
      box->setProperty("answered", true);
      Say("message: " + box->windowTitle() + " | " + box->text());
      QAbstractButton* ok = box->button(QMessageBox::Ok);
      // The offer of the built-in engine where AutoCAD is missing is
      // declined: the prefix keeps AutoCAD as the CAD link for what follows.
      if (!ok && box->text().startsWith(QStringLiteral("AutoCAD на этом компьютере не найден")))
        ok = box->button(QMessageBox::No);
      if (!ok) ok = box->buttons().value(0);
      if (ok) ok->click();
    }
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* dialog = qobject_cast<QInputDialog*>(w);
      if (!dialog || !dialog->isVisible() || dialog->property("answered").toBool()) continue;
      dialog->setProperty("answered", true);
      Say("password asked: " + dialog->labelText() +
          (dialog->textEchoMode() == QLineEdit::Password ? "" : " (shown in the clear)"));
      if (password) {
        dialog->setTextValue(*password);
        dialog->accept();
      } else {
        dialog->reject();
      }
    }
  });
  boxes.start(50);

  int status = 0;
  {
    // The catalogue of the current folder, as `virdal --db sverla.db` opens
    // it: the catalogue a start opens is kept for the next start otherwise.
    if (!fromSetting) virdal::SetDatabaseOverride(QStringLiteral("sverla.db"));
    auto program = std::make_unique<virdal::Program>(100);
    program->Start();
    QElapsedTimer waited;
    waited.start();
    QWidget* window = nullptr;
    while (!(window = DesignWindow()) && waited.elapsed() < 30000) QTest::qWait(50);
    try {
      if (!window) throw std::runtime_error("окно «Проектирование сверла» не показано");
      QTest::qWait(300);  // the first activation fills the drill list
      for (qsizetype i = 0; i < steps.size(); ++i) {
        const QString& step = steps[i];
        if (step == "choose" && i + 1 < steps.size()) {
          Choose(window, steps[++i]);
        } else if (step == "draw") {
          // Named for the CAD link: «Вычертить в AutoCad» with AutoCAD.
          Click(Named<QPushButton>(window, "drawButton"));
          QTest::qWait(300);
          QPushButton* close = Named<QPushButton>(window, "closeCadButton");
          Say(QStringLiteral("close enabled: ") + (close->isVisible() && close->isEnabled() ? "yes" : "no"));
        } else if (step == "close") {
          Click(Find<QPushButton>(window, QStringLiteral("Закрыть AutoCad")));
          QTest::qWait(300);
        } else {
          throw std::runtime_error("неизвестный шаг «" + step.toStdString() + "»");
        }
      }
    } catch (const std::exception& e) {
      Say(QStringLiteral("error: ") + QString::fromUtf8(e.what()));
      status = 1;
    }
    program.reset();  // the windows go, and with them the reference to AutoCAD
  }
  Say("end");
  return status;
}
