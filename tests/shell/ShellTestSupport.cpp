#include "tests/shell/ShellTestSupport.h"

#include "shell/DesignWindow.h"
#include "shell/DrillTableModel.h"
#include "shell/Settings.h"
#include "shell/SiteLabel.h"
#include "sizing/SizeCalculation.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <new>
#include <stdexcept>

namespace virdal::test {

MessageRecorder::MessageRecorder() {
  SetMessageHandler([this](const MessageRequest& r) {
    messages.push_back({r.kind, r.title, r.text, r.buttons, r.defaultButton});
    return r.buttons.testFlag(answer) ? answer : QMessageBox::Ok;
  });
  SetBeepHandler([this] { ++beeps; });
}

MessageRecorder::~MessageRecorder() {
  SetMessageHandler(nullptr);
  SetBeepHandler(nullptr);
}

QStringList MessageRecorder::texts() const {
  QStringList t;
  for (const auto& m : messages) t << m.text;
  return t;
}

void FakeCadLink::Call(const std::string& name) {
  log->calls.push_back(name);
  if (log->failAt == name && log->outOfMemory) throw std::bad_alloc();
  if (log->failAt == name) throw std::runtime_error("CAD-программа отказала: " + name);
}

TempCatalogue::TempCatalogue() {
  if (!dir_.isValid()) throw std::runtime_error("no temporary folder");
  SetDatabaseOverride(path());
  const auto create = OpenCatalogue(path());  // makes the file with its schema
}

TempCatalogue::~TempCatalogue() { SetDatabaseOverride(QString()); }

std::vector<int> TempCatalogue::design(const std::vector<std::pair<double, double>>& holes) {
  const auto c = OpenCatalogue(path());
  std::vector<int> ids;
  for (const auto& [d, h] : holes) ids.push_back(c->appendDrill(CalculateSizes(d, h)).id);
  return ids;
}

std::unique_ptr<Catalogue> TempCatalogue::open() const { return OpenCatalogue(path()); }

namespace {
template <class F>
auto WithConnection(const QString& path, F&& f) {
  const QString name = QUuid::createUuid().toString();
  struct Remove {
    QString name;
    ~Remove() { QSqlDatabase::removeDatabase(name); }
  } remove{name};
  QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name);
  db.setDatabaseName(path);
  if (!db.open()) throw std::runtime_error(db.lastError().text().toStdString());
  auto result = f(db);
  db.close();
  db = QSqlDatabase();
  return result;
}
}  // namespace

void TempCatalogue::exec(const QString& sql) const {
  WithConnection(path(), [&](QSqlDatabase& db) {
    QSqlQuery q(db);
    if (!q.exec(sql)) throw std::runtime_error((sql + ": " + q.lastError().text()).toStdString());
    return 0;
  });
}

QVariant TempCatalogue::value(const QString& sql) const {
  return WithConnection(path(), [&](QSqlDatabase& db) {
    QSqlQuery q(db);
    if (!q.exec(sql)) throw std::runtime_error((sql + ": " + q.lastError().text()).toStdString());
    return q.next() ? q.value(0) : QVariant();
  });
}

namespace {
template <class T>
T* Child(QObject& window, const char* name) {
  T* c = window.findChild<T*>(QString::fromLatin1(name));
  if (!c) throw std::runtime_error(std::string("the window has no control ") + name);
  return c;
}
}  // namespace

DesignControls::DesignControls(DesignWindow& w)
    : newDrill(Child<QRadioButton>(w, "newDrillButton")),
      earlierDrill(Child<QRadioButton>(w, "earlierDrillButton")),
      diameter(Child<QLineEdit>(w, "diameterEdit")),
      depth(Child<QLineEdit>(w, "depthEdit")),
      drillList(Child<QComboBox>(w, "drillList")),
      calculate(Child<QPushButton>(w, "calculateButton")),
      draw(Child<QPushButton>(w, "drawButton")),
      closeCad(Child<QPushButton>(w, "closeCadButton")),
      calculateAction(Child<QAction>(w, "calculateAction")),
      drillTableAction(Child<QAction>(w, "drillTableAction")),
      drawAction(Child<QAction>(w, "drawAction")),
      helpMenu(Child<QMenu>(w, "helpMenu")),
      aboutAction(Child<QAction>(w, "aboutAction")),
      exitAction(Child<QAction>(w, "exitAction")),
      importAction(Child<QAction>(w, "importAction")),
      siteLabel(Child<SiteLabel>(w, "siteLabel")) {}

void DesignInWindow(DesignWindow& window, const QString& diameter, const QString& depth) {
  const DesignControls c(window);
  c.newDrill->click();
  c.diameter->setText(diameter);
  window.readDiameter();
  c.depth->setText(depth);
  window.readDepth();
  c.calculate->click();
}

void ChooseListed(DesignWindow& window, int index) {
  const DesignControls c(window);
  c.drillList->setCurrentIndex(index);
  emit c.drillList->activated(index);
}

int GridColumn(const char* name) {
  for (size_t c = 0; c < kDrillColumns.size(); ++c)
    if (QString::fromUtf8(kDrillColumns[c].name) == QString::fromUtf8(name)) return int(c);
  return -1;
}

QString Cell(const DrillTableModel& rows, int row, const char* name) {
  const int column = GridColumn(name);
  return column < 0 ? QStringLiteral("?") : rows.index(row, column).data().toString();
}

bool MakeActive(QWidget& window) {
  for (int i = 0; i < 3 && QApplication::activeWindow() != &window; ++i) {
    QApplication::setActiveWindow(&window);
    QCoreApplication::processEvents();
  }
  return QApplication::activeWindow() == &window;
}

}  // namespace virdal::test
