#pragma once
// A fast PNG writer for drawings: a sheet at 150 dpi is some 17 million
// pixels, nearly all white, in a few colours (black, green, red) and their
// antialiased shades over the paper. Such an image goes out as 8-bit palette
// PNG with quick compression; a drawing of too many colours for a palette
// goes out as 24-bit RGB.
//
// The palette is fixed before anything is drawn, from the drawing's own
// colours: each exact, and shades of each over the background between. A
// pixel takes the nearest entry. So every pixel's index depends on its colour
// alone, and the sheet can be rendered and compressed in horizontal bands,
// several at once, into one small reused buffer per thread: the decoded
// pixels are those of the whole sheet rendered at once.

#include "cad/render/RenderPrimitives.h"

#include <QImage>

#include <vector>

class QIODevice;

namespace virdal::render {

// The thinnest line of a PNG, in pixels: just over one. Qt draws lines of a
// pixel or less with a line stepper of its own, whose steps a band's edge
// shifts; a wider line is a filled outline, the same pixels in a band as in
// the whole sheet.
inline constexpr double kPngMinLineWidth = 1.0 + 1.0 / 64;

struct PngBanding {
  int rows = 0;          // rows of one band; 0: the writer's choice
  unsigned threads = 0;  // 0: one per core where the sheet is large enough to pay
};

// Renders `list` at `dpi` (10 … 1200) on `background` and writes it as PNG
// into `out`, with the resolution. Throws std::runtime_error (Russian) when
// the resolution is out of range, memory runs out or writing fails.
void WriteDisplayListPng(const DisplayList& list, double dpi, const QColor& background, QIODevice& out,
                         const PngBanding& banding = {});

// Writes an image already drawn (any format; converted to RGB32 first when
// needed), with its resolution. `colours`: the colours drawn, kept exact in
// the palette beside the first pixel's (the background); without them the
// image goes out as RGB.
void WriteDrawingPng(const QImage& image, QIODevice& out, const std::vector<QRgb>& colours = {});

// The size in pixels of `sheet` (millimetres) at `dpi`.
QSize PngSize(const QRectF& sheet, double dpi);

}  // namespace virdal::render
