#pragma once
// Backends draw the frontend's primitives and nothing else: one on the screen,
// three into files (PNG, PDF at the sheet's true size, and SVG, whose writer
// is SvgWriter.h).

#include "cad/render/RenderPrimitives.h"

#include <QImage>
#include <QRawFont>
#include <QPainter>
#include <QTransform>

#include <memory>

class QIODevice;
class QPdfWriter;

namespace virdal::render {

class RenderBackend {
 public:
  virtual ~RenderBackend() = default;
  virtual void DrawLine(const LinePrim& line) = 0;
  virtual void FillPolygon(const FillPrim& fill) = 0;
  virtual void DrawText(const TextPrim& text) = 0;
};

// Hands every primitive of `list` to `backend`, in order.
void Replay(const DisplayList& list, RenderBackend& backend);

// Draws on any QPainter through a map from sheet millimetres to the device.
class PainterBackend : public RenderBackend {
 public:
  // `minWidth`: thinnest line on the device, in device units (0: no minimum).
  PainterBackend(QPainter& painter, const QTransform& sheetToDevice, double minWidth = 0);
  void DrawLine(const LinePrim& line) override;
  void FillPolygon(const FillPrim& fill) override;
  void DrawText(const TextPrim& text) override;

 protected:
  PainterBackend() = default;
  void Attach(QPainter* painter, const QTransform& sheetToDevice, double minWidth);

  QPainter* painter_ = nullptr;
  QTransform sheetToDevice_;
  double deviceScale_ = 1;  // device units per millimetre
  double minWidth_ = 0;
};

// The sheet on a widget (or any paint device) at a zoom: `sheetToDevice`
// places the sheet; lines are at least one pixel wide.
class ScreenBackend : public PainterBackend {
 public:
  ScreenBackend(QPainter& painter, const QTransform& sheetToDevice);
};

// The map that puts `sheet` (y upwards) onto a device rectangle `target` of
// the same aspect (y downwards), `pxPerMm` device units per millimetre.
QTransform SheetTransform(const QRectF& sheet, double pxPerMm, const QPointF& deviceTopLeft = {});

// A raster image of the whole sheet at `dpi` on white.
class PngBackend : public PainterBackend {
 public:
  PngBackend(const QRectF& sheet, double dpi, const QColor& background);
  ~PngBackend() override;
  void DrawLine(const LinePrim& line) override;
  void FillPolygon(const FillPrim& fill) override;
  void DrawText(const TextPrim& text) override;
  const QImage& Image();  // ends painting on first call
  // Writes the image; throws std::runtime_error (Russian message) on failure.
  void Save(QIODevice& out);

 private:
  void Note(const QColor& c);
  struct Device;
  std::unique_ptr<Device> device_;
};

// A PDF with a page of the sheet's size (A1 landscape for 841 × 594), drawn
// 1:1 so that it prints at true size; NewPage adds more.
class PdfBackend : public PainterBackend {
 public:
  // Writes into `out`, which must be open for writing and outlive the backend.
  PdfBackend(const QRectF& sheet, QIODevice& out, const QString& title,
             const QColor& background = Qt::white);
  ~PdfBackend() override;
  void DrawText(const TextPrim& text) override;
  // The drafting font as the PDF embeds it; invalid when it cannot (texts
  // are then drawn as outlines).
  static QRawFont PdfFont();
  // Its fallback face as the PDF embeds it; invalid when there is none or it
  // cannot (texts with its letters are then drawn as outlines).
  static QRawFont PdfFallbackFont();
  // Ends the page and starts another, of `sheet`'s size, in the same document.
  void NewPage(const QRectF& sheet);
  // Finishes the document; throws std::runtime_error when it failed.
  void Finish();

 private:
  struct Device;
  std::unique_ptr<Device> device_;
};

}  // namespace virdal::render
