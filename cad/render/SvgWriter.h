#pragma once
// The renderer's own SVG writer: the sheet in millimetres, every primitive as
// an SVG element, written the same way on every platform.
//
// Texts are written in one of two ways:
//   Outlines (the default): each run's glyphs as a filled path, exactly as
//     the program draws them, whatever fonts the reader has; over them each
//     line's text as one invisible <text>, so that it can be searched and
//     copied.
//   Live: one <text> a line in the drafting font (a generic family after
//     it), stretched to the program's length with textLength; readers that
//     honour textLength (browsers) keep the length in any font.

#include "cad/render/Pictures.h"
#include "cad/render/RenderBackend.h"

#include <QString>

class QIODevice;

namespace virdal::render {

class SvgBackend : public RenderBackend {
 public:
  // Writes into `out`, which must be open for writing and outlive the backend.
  SvgBackend(const QRectF& sheet, QIODevice& out, const QString& title, SvgText text = SvgText::Outlines,
             const QColor& background = Qt::white);
  ~SvgBackend() override;
  void DrawLine(const LinePrim& line) override;
  void FillPolygon(const FillPrim& fill) override;
  void DrawText(const TextPrim& text) override;
  // Ends the document; throws std::runtime_error when it could not be written.
  void Finish();

 private:
  void Write(const QString& s);

  QIODevice& out_;
  SvgText text_;
  QByteArray buffer_;
  bool finished_ = false;
};

}  // namespace virdal::render
