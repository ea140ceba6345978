#include "ShellTestSupport.h"

#include "Settings.h"
#include "SizeCalculation.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <stdexcept>

namespace virdal::test {

MessageRecorder::MessageRecorder() {
  SetMessageHandler([this](const MessageRequest& r) {
    messages.push_back({r.kind, r.title, r.text});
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

}  // namespace virdal::test
