#include "CadLinkFactory.h"

#include <QDir>
#include <QStandardPaths>

#include <stdexcept>

#if defined(VIRDAL_HAVE_DRAWING_WINDOW_LINK)
#include "DrawingWindow.h"  // complete type for the link's window pointer
#include "DrawingWindowLink.h"
#elif defined(VIRDAL_HAVE_ENGINE_LINK)
#include "EngineLink.h"
#endif
#if defined(VIRDAL_HAVE_SCRIPT_LINK)
#include "ScriptFileLink.h"
#endif
#if defined(_WIN32) && defined(VIRDAL_HAVE_COM_LINK)
#include "ComLink.h"
#endif

namespace virdal {

namespace {
CadLinkMaker& Maker() {
  static CadLinkMaker m;
  return m;
}
}  // namespace

QStringList AvailableCadLinks() {
  QStringList kinds;
#if defined(VIRDAL_HAVE_ENGINE_LINK)
  kinds << "engine";
#endif
#if defined(VIRDAL_HAVE_SCRIPT_LINK)
  kinds << "script";
#endif
#if defined(_WIN32) && defined(VIRDAL_HAVE_COM_LINK)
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
#if defined(VIRDAL_HAVE_SCRIPT_LINK)
  if (const auto* script = dynamic_cast<const ScriptFileLink*>(&link))
    return QStringLiteral("Чертёж записан сценарием в файлы:\n%1\n%2\n\nВ AutoCAD создайте "
                          "чертёж по шаблону Shablon.dwt и выполните файл .scr командой SCRIPT.")
        .arg(QDir::toNativeSeparators(QString::fromStdString(script->scriptFilePath())),
             QDir::toNativeSeparators(QString::fromStdString(script->rawScriptPath())));
#endif
  (void)link;
  return {};
}

bool NoteDrawing(CadLink& link, const QString& note) {
#if defined(VIRDAL_HAVE_DRAWING_WINDOW_LINK)
  if (auto* window = dynamic_cast<DrawingWindowLink*>(&link)) {
    window->SetNote(note.toStdString());
    return true;
  }
#endif
  (void)link;
  (void)note;
  return false;
}

std::unique_ptr<CadLink> MakeCadLink(const QString& kind, QWidget* parent,
                                     const QString& drawingName) {
  (void)parent;
  (void)drawingName;
#if defined(VIRDAL_HAVE_DRAWING_WINDOW_LINK)
  // The engine draws; the drawing window shows the drawing as AutoCAD would.
  if (kind == "engine") return std::make_unique<DrawingWindowLink>(parent);
#elif defined(VIRDAL_HAVE_ENGINE_LINK)
  if (kind == "engine") return std::make_unique<EngineLink>();
#endif
#if defined(VIRDAL_HAVE_SCRIPT_LINK)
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
#endif
#if defined(_WIN32) && defined(VIRDAL_HAVE_COM_LINK)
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

void SetCadLinkMaker(CadLinkMaker maker) { Maker() = std::move(maker); }

std::unique_ptr<CadLink> CreateCadLink(const QString& kind, QWidget* parent,
                                       const QString& drawingName) {
  return Maker() ? Maker()(kind, parent) : MakeCadLink(kind, parent, drawingName);
}

}  // namespace virdal
