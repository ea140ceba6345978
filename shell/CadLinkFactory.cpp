#include "shell/CadLinkFactory.h"

#include "shell/DrawingWindow.h"  // complete type for the link's window pointer
#include "shell/DrawingWindowLink.h"
#include "acad/ScriptFileLink.h"
#if defined(_WIN32)
#include "acad/ComLink.h"
#endif

#include <QDir>
#include <QStandardPaths>

#include <stdexcept>

namespace virdal {

namespace {
CadLinkMaker& Maker() {
  static CadLinkMaker m;
  return m;
}
}  // namespace

QStringList AvailableCadLinks() {
  QStringList kinds{"engine", "script"};
#if defined(_WIN32)
  kinds << "com";
#endif
  return kinds;
}

QString ScriptFolder() {
  QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (docs.isEmpty()) docs = QDir::homePath();
  return QDir(docs).filePath(QStringLiteral("Вирдал"));
}

bool IsLinkPerDrawing(const QString& kind) { return kind == "script"; }

QString DeliveryNote(const CadLink& link) {
  if (const auto* script = dynamic_cast<const ScriptFileLink*>(&link))
    return QStringLiteral("Чертёж записан сценарием в файлы:\n%1\n%2\n\nВ AutoCAD создайте "
                          "чертёж по шаблону Shablon.dwt и выполните файл .scr командой SCRIPT.")
        .arg(QDir::toNativeSeparators(QString::fromStdString(script->scriptFilePath())),
             QDir::toNativeSeparators(QString::fromStdString(script->rawScriptPath())));
  return {};
}

bool NoteDrawing(CadLink& link, const QString& note) {
  if (auto* window = dynamic_cast<DrawingWindowLink*>(&link)) {
    window->SetNote(note.toStdString());
    return true;
  }
  return false;
}

std::unique_ptr<CadLink> MakeCadLink(const QString& kind, QWidget* parent,
                                     const QString& drawingName) {
  // The engine draws; the drawing window shows the drawing as AutoCAD would.
  if (kind == "engine") return std::make_unique<DrawingWindowLink>(parent);
  if (kind == "script") {
    const QString folder = ScriptFolder();
    if (!QDir().mkpath(folder))
      throw std::runtime_error(
          QStringLiteral("Не удалось создать папку %1 для сценария чертежа. Проверьте права на "
                         "папку документов.")
              .arg(QDir::toNativeSeparators(folder))
              .toStdString());
    return std::make_unique<ScriptFileLink>(folder.toStdString(), drawingName.toStdString());
  }
#if defined(_WIN32)
  if (kind == "com") return std::make_unique<ComLink>();
#endif
  const QStringList offered = AvailableCadLinks();
  const QString list = offered.isEmpty() ? QStringLiteral("нет ни одной") : offered.join(", ");
  throw std::runtime_error(
      QStringLiteral("Связь с чертёжной программой «%1» в этой сборке недоступна. Задайте в "
                     "настройке CadLink одну из доступных: %2.")
          .arg(kind, list)
          .toStdString());
}

bool IsCadProgramMissing(const std::exception& e) {
  if (dynamic_cast<const CadProgramNotFound*>(&e)) return true;
#if defined(_WIN32)
  // The ProgID «AutoCAD.Application» unknown, or its class not registered.
  if (const auto* com = dynamic_cast<const ComError*>(&e))
    return com->hresult() == CO_E_CLASSSTRING || com->hresult() == REGDB_E_CLASSNOTREG;
#endif
  return false;
}

void SetCadLinkMaker(CadLinkMaker maker) { Maker() = std::move(maker); }

std::unique_ptr<CadLink> CreateCadLink(const QString& kind, QWidget* parent,
                                       const QString& drawingName) {
  return Maker() ? Maker()(kind, parent) : MakeCadLink(kind, parent, drawingName);
}

}  // namespace virdal
