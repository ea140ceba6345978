#pragma once
// Which CAD link draws the script, by the setting CadLink:
//   "engine"  the built-in drawing engine (the default where there is no COM)
//   "script"  the script written into a folder for the user's CAD program
//   "com"     AutoCAD through COM automation (Windows only)

#include "acad/CadLink.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <stdexcept>

class QWidget;

namespace virdal {

// The kinds this build offers, in the order above.
QStringList AvailableCadLinks();

// A new link of `kind`; throws std::runtime_error naming the kinds on offer
// when this build has no such link. `parent` is the window a link may show;
// `drawingName` names the files of the script link.
std::unique_ptr<CadLink> MakeCadLink(const QString& kind, QWidget* parent,
                                     const QString& drawingName);

// Whether a link of `kind` is made anew for every drawing (the script link,
// so that every drill keeps its own files) rather than kept for the run.
bool IsLinkPerDrawing(const QString& kind);

// The folder the script link writes into: Вирдал in the user's documents.
QString ScriptFolder();

// After a successful drawing: what the user should be told about where the
// drawing went (empty when the link shows it itself).
QString DeliveryNote(const CadLink& link);

// Gives the link a note about the drawing about to be sent (how its sheet was
// laid out), when the link shows its own messages (the drawing window);
// false when it does not, and the caller tells the user itself.
bool NoteDrawing(CadLink& link, const QString& note);

// AutoCAD is not on this computer: its automation object is not registered.
class CadProgramNotFound : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
// Whether a failed drawing says that AutoCAD is not installed (rather than
// that it failed): CadProgramNotFound, or COM's «class not registered».
bool IsCadProgramMissing(const std::exception& e);

// Replaces MakeCadLink (tests inject their fake link); nullptr restores it.
using CadLinkMaker = std::function<std::unique_ptr<CadLink>(const QString& kind, QWidget* parent)>;
void SetCadLinkMaker(CadLinkMaker maker);
// MakeCadLink, or the maker set above.
std::unique_ptr<CadLink> CreateCadLink(const QString& kind, QWidget* parent,
                                       const QString& drawingName);

}  // namespace virdal
