#pragma once
// A drawing into a file: PNG at a resolution, PDF at the sheet's true size,
// SVG in millimetres, all black on white for printing.

#include "cad/Model.h"
#include "cad/render/Pictures.h"
#include "cad/render/SvgWriter.h"

#include <QImage>
#include <QString>

namespace virdal::render {

// Each throws std::runtime_error with a Russian message when the file cannot
// be written; the file is replaced only when complete, so a failure leaves an
// earlier file of that name as it was.
void WritePng(const cad::Drawing& drawing, const QString& path, double dpi = kDefaultPngDpi);
void WritePdf(const cad::Drawing& drawing, const QString& path);
// SVG texts as glyph outlines with the text kept invisible over them, or as
// live text (SvgWriter.h).
void WriteSvg(const cad::Drawing& drawing, const QString& path, SvgText text = SvgText::Outlines);

// The sheet as an image at `dpi`, black on white.
QImage RenderImage(const cad::Drawing& drawing, double dpi = kDefaultPngDpi);

// WriteRendered (Pictures.h) writes by the file's extension.

}  // namespace virdal::render
