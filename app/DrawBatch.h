#pragma once
// Drawings of many drills in one run, by the built-in engine: one file per
// drill in a folder (DXF, PDF, SVG or PNG), or one PDF album with a page per
// drill. The catalogue is read first on the calling thread (a catalogue's
// connection belongs to its thread); then the scripts, the engine and the
// files are made on every core. A drill that fails is named with its reason
// and the others go on.

#include <QString>

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/BatchProgress.h"
#include "store/Catalogue.h"
#include "app/DrawingLayout.h"

namespace virdal {

// The drills asked for: all of the catalogue, or ids and ranges of ids.
struct IdRange {
  int first = 0;
  int last = 0;  // == first for a single id
  bool operator==(const IdRange&) const = default;
};
struct DrillSelection {
  bool all = false;
  std::vector<IdRange> ranges;
};

// "1-50,77": ids and ranges "A-B" (A ≤ B) separated by commas, blanks around
// them allowed. Throws std::invalid_argument (Russian) naming the wrong item.
std::vector<IdRange> ParseIdRanges(std::string_view text);

// One drill of a batch as the catalogue names it.
struct BatchDrill {
  int id = 0;           // 0: the catalogue row has no id
  QString designation;  // обозначение_детали ("" when unknown)
};

struct FailedDrawing {
  BatchDrill drill;
  std::string reason;
};

// A failed drawing as the user is told of it: «id=N «designation»: reason».
QString FailedDrawingText(const FailedDrawing& failed);

// A file name made from a designation: no path separators, control
// characters, characters Windows refuses, "..", leading dots, trailing dots
// or blanks, and no reserved Windows device name (CON, NUL, COM1 …); at most
// 150 bytes of UTF-8. May come out empty.
QString SafeFileName(const QString& designation);

// The file names (without extension) of drills drawn into one folder, one
// for each drill in order: the designation made safe, with «-idN» added
// when it is empty or when two drills of the batch would get the same name
// (letter case ignored, as Windows does); an empty name becomes «idN». The
// names are always distinct.
std::vector<QString> DrawingFileNames(const std::vector<BatchDrill>& drills);

// The drawing's formats, and the drill's 3D model as STEP or STL (a folder
// of models is made like one of drawings; the model's refusal is the
// drill's failure).
enum class DrawingFormat { Dxf, Pdf, Svg, Png, Step, Stl };
inline bool IsModelFormat(DrawingFormat f) { return f == DrawingFormat::Step || f == DrawingFormat::Stl; }
// "dxf", "pdf", "svg", "png" (letter case ignored); throws std::invalid_argument.
DrawingFormat ParseDrawingFormat(const QString& text);
QString Extension(DrawingFormat format);

struct DrawBatchOptions {
  DrawingFormat format = DrawingFormat::Dxf;
  double dpi = 150;  // PNG only
  // Worker threads; 0: one per core.
  unsigned threads = 0;
  // The engine's template file; empty: the one beside the program, as for
  // a single drawing.
  std::string templateFile;
  // The sheet layout of every drawing; auto chooses for each drill as a
  // single drawing does.
  DrawingLayout layout = kDefaultDrawingLayout;
  // Builds a drill's script; empty: the script of `layout`, as a single
  // drawing gets it. Called on the worker threads.
  std::function<std::string(const DrillForDrawing&)> script;
  // Called on the calling thread for each drill as soon as its file is in
  // place: in a folder as each file is written, for an album once the
  // album is complete.
  std::function<void(const BatchDrill& drill, const QString& file)> drawn;
};

struct DrawBatchResult {
  struct Drawn {
    BatchDrill drill;
    QString file;  // the drill's file; the album for an album
  };
  std::vector<Drawn> drawn;  // in the order of the selection
  std::vector<FailedDrawing> failed;
  bool cancelled = false;
  unsigned threads = 0;  // the worker threads used
};

// Thrown when the batch cannot start at all (the folder cannot be made, the
// template cannot be read, nothing to draw): nothing was drawn.
class DrawBatchError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One file per drill into `folder` (made when missing), named by
// DrawingFileNames; an existing file of that name is replaced. A cancel
// keeps the files written so far.
DrawBatchResult DrawToFolder(Catalogue& catalogue, const DrillSelection& selection,
                             const QString& folder, const DrawBatchOptions& options,
                             const BatchProgress& progress = {});

// One PDF with one A1 page per drill, in the order of the selection, at
// `path`. It is put in place only when complete: a cancel, or a batch where
// every drill failed, leaves no album (and an earlier file as it was).
DrawBatchResult DrawAlbum(Catalogue& catalogue, const DrillSelection& selection,
                          const QString& path, const DrawBatchOptions& options,
                          const BatchProgress& progress = {});

}  // namespace virdal
