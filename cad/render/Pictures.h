#pragma once
// The renderer's entry points for a drawing into a picture file, declared
// without Qt Gui: the jobs that make pictures (app/, cli/) include this and
// need no Qt Gui to compile. The renderer (virdal_render) defines them; a
// program that must start without Qt Gui (virdal-cli) defines them instead
// by loading the renderer only when a picture is asked for.

#include "cad/Model.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QCoreApplication;

namespace virdal::render {

inline constexpr double kDefaultPngDpi = 150;

// How an SVG carries its texts (SvgWriter.h).
enum class SvgText { Outlines, Live };

// Parses "outlines" / "live" (the command line's and the settings' words);
// nullopt for anything else.
inline std::optional<SvgText> SvgTextFromName(const QString& name) {
  if (name == QLatin1String("outlines")) return SvgText::Outlines;
  if (name == QLatin1String("live")) return SvgText::Live;
  return std::nullopt;
}

// By the file's extension (.png, .pdf, .svg; letter case ignored): the
// drawing rendered into the file, replaced only when complete. Returns false
// for any other extension, leaving the file alone; throws std::runtime_error
// (Russian) when the file cannot be made.
bool WriteRendered(const cad::Drawing& drawing, const QString& path, double dpi = kDefaultPngDpi,
                   SvgText svgText = SvgText::Outlines);

// The bytes WriteRendered would write for a file named `path` (its extension
// chooses the format, its name the document's title); empty for any other
// extension. Throws std::runtime_error (Russian) when they cannot be made.
QByteArray RenderedBytes(const cad::Drawing& drawing, const QString& path, double dpi = kDefaultPngDpi,
                         SvgText svgText = SvgText::Outlines);

// The drawings as a PDF in memory, a page each, the pages WritePdf writes
// (their font embedded once). Safe to call from several threads at once (a
// PictureApplication must exist).
QByteArray RenderPdfPages(const std::vector<const cad::Drawing*>& drawings);

// The same for drawings made one at a time: `next` fills in the next
// drawing and returns false when there is none; each is let go once its page
// is drawn, so that a part of an album never holds more than one drawing.
QByteArray RenderPdfPagesOf(const std::function<bool(cad::Drawing&)>& next);

// The application a program that renders must run (a QGuiApplication, on
// the platform that needs no display unless QT_QPA_PLATFORM names one; its
// start-up notes kept off standard error).
std::unique_ptr<QCoreApplication> PictureApplication(int& argc, char** argv);

}  // namespace virdal::render
