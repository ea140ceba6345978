#include "cad/render/RenderBackend.h"

#include "cad/render/Frontend.h"
#include "cad/render/PngWriter.h"

#include <QFontDatabase>
#include <QGlyphRun>
#include <QIODevice>
#include <QPdfWriter>
#include <QRawFont>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <new>
#include <stdexcept>

namespace virdal::render {

void Replay(const DisplayList& list, RenderBackend& backend) {
  try {
    for (const Primitive& p : list.items) {
      if (const auto* line = std::get_if<LinePrim>(&p))
        backend.DrawLine(*line);
      else if (const auto* fill = std::get_if<FillPrim>(&p))
        backend.FillPolygon(*fill);
      else
        backend.DrawText(std::get<TextPrim>(p));
    }
  } catch (const std::bad_alloc&) {
    throw std::runtime_error(kOutOfMemoryMessage);
  }
}

QTransform SheetTransform(const QRectF& sheet, double pxPerMm, const QPointF& deviceTopLeft) {
  // x' = left + k·(x - sheet.left), y' = top + k·(sheet.bottom - y): y turns downwards.
  return QTransform(pxPerMm, 0, 0, -pxPerMm, deviceTopLeft.x() - pxPerMm * sheet.left(),
                    deviceTopLeft.y() + pxPerMm * (sheet.top() + sheet.height()));
}

PainterBackend::PainterBackend(QPainter& painter, const QTransform& sheetToDevice, double minWidth) {
  Attach(&painter, sheetToDevice, minWidth);
}

void PainterBackend::Attach(QPainter* painter, const QTransform& sheetToDevice, double minWidth) {
  painter_ = painter;
  sheetToDevice_ = sheetToDevice;
  deviceScale_ = std::sqrt(std::abs(sheetToDevice.determinant()));
  minWidth_ = minWidth;
  painter_->setRenderHint(QPainter::Antialiasing, true);
  painter_->setRenderHint(QPainter::TextAntialiasing, true);
}

void PainterBackend::DrawLine(const LinePrim& line) {
  if (line.points.size() < 2) return;
  // Lines are drawn in device units, so that widths are exact millimetres on
  // paper at any zoom and never thinner than the device allows.
  const double width = std::max(line.width * deviceScale_, minWidth_);
  QPen pen(line.colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  painter_->setWorldTransform(QTransform());
  painter_->setPen(pen);
  painter_->setBrush(Qt::NoBrush);
  const QPolygonF device = sheetToDevice_.map(line.points);
  if (line.closed)
    painter_->drawPolygon(device);
  else
    painter_->drawPolyline(device);
}

void PainterBackend::FillPolygon(const FillPrim& fill) {
  if (fill.polygon.size() < 3) return;
  painter_->setWorldTransform(QTransform());
  painter_->setPen(Qt::NoPen);
  painter_->setBrush(fill.colour);
  painter_->drawPolygon(sheetToDevice_.map(fill.polygon));
}

void PainterBackend::DrawText(const TextPrim& text) {
  // The glyphs' own outlines, filled: the same shapes on every device.
  painter_->setWorldTransform(sheetToDevice_);
  painter_->setPen(Qt::NoPen);
  for (const GlyphRun& r : text.runs) {
    painter_->setBrush(r.colour);
    painter_->drawPath(r.outline);
  }
}

ScreenBackend::ScreenBackend(QPainter& painter, const QTransform& sheetToDevice)
    : PainterBackend(painter, sheetToDevice, 1.0) {}

// --- PNG --------------------------------------------------------------------

struct PngBackend::Device {
  QImage image;
  QPainter painter;
  std::vector<QRgb> colours;  // every colour drawn, for the PNG's palette
};

PngBackend::PngBackend(const QRectF& sheet, double dpi, const QColor& background)
    : device_(std::make_unique<Device>()) {
  if (!(dpi >= 10 && dpi <= 1200))
    throw std::runtime_error("Разрешение PNG должно быть от 10 до 1200 точек на дюйм");
  const double pxPerMm = dpi / 25.4;
  const QSize size = PngSize(sheet, dpi);
  device_->image = QImage(size, QImage::Format_RGB32);
  if (device_->image.isNull())
    throw std::runtime_error("Не хватает памяти для изображения листа");
  device_->image.setDotsPerMeterX(static_cast<int>(std::lround(dpi / 0.0254)));
  device_->image.setDotsPerMeterY(static_cast<int>(std::lround(dpi / 0.0254)));
  device_->image.fill(background);
  device_->painter.begin(&device_->image);
  Attach(&device_->painter, SheetTransform(sheet, pxPerMm), kPngMinLineWidth);
}

PngBackend::~PngBackend() = default;

void PngBackend::Note(const QColor& c) {
  const QRgb rgb = c.rgb();
  auto& seen = device_->colours;
  if (std::find(seen.begin(), seen.end(), rgb) == seen.end()) seen.push_back(rgb);
}
void PngBackend::DrawLine(const LinePrim& line) {
  Note(line.colour);
  PainterBackend::DrawLine(line);
}
void PngBackend::FillPolygon(const FillPrim& fill) {
  Note(fill.colour);
  PainterBackend::FillPolygon(fill);
}
void PngBackend::DrawText(const TextPrim& text) {
  for (const GlyphRun& r : text.runs) Note(r.colour);
  PainterBackend::DrawText(text);
}

const QImage& PngBackend::Image() {
  if (device_->painter.isActive()) device_->painter.end();
  return device_->image;
}

void PngBackend::Save(QIODevice& out) {
  WriteDrawingPng(Image(), out, device_->colours);
}

// --- PDF --------------------------------------------------------------------

struct PdfBackend::Device {
  std::unique_ptr<QPdfWriter> writer;
  QPainter painter;
  QRawFont font;
  QRawFont fallback;
  QColor background;
};

namespace {
constexpr int kPdfResolution = 1200;  // device units per inch inside the PDF
constexpr double kFontPixels = 100;   // size the PDF's font is set at, scaled from there

// The sheet's own size, so that A1 drawings print 1:1; QPageSize recognises
// 841 × 594 mm as A1 in landscape.
QPageLayout PageLayoutFor(const QRectF& sheet) {
  const QSizeF mm = sheet.size();
  const bool landscape = mm.width() > mm.height();
  const QPageSize size(landscape ? mm.transposed() : mm, QPageSize::Millimeter, QString(),
                       QPageSize::FuzzyMatch);
  return QPageLayout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                     QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}
}  // namespace

PdfBackend::PdfBackend(const QRectF& sheet, QIODevice& out, const QString& title,
                       const QColor& background)
    : device_(std::make_unique<Device>()) {
  device_->writer = std::make_unique<QPdfWriter>(&out);
  device_->background = background;
  QPdfWriter& w = *device_->writer;
  w.setTitle(title);
  w.setCreator(QStringLiteral("Вирдал"));
  w.setResolution(kPdfResolution);
  w.setPageLayout(PageLayoutFor(sheet));
  if (!device_->painter.begin(&w)) throw std::runtime_error("Не удалось начать документ PDF");
  if (background != Qt::white)
    device_->painter.fillRect(QRectF(0, 0, w.width(), w.height()), background);
  Attach(&device_->painter, SheetTransform(sheet, kPdfResolution / 25.4), 0);
  device_->font = PdfFont();
  device_->fallback = PdfFallbackFont();
}

namespace {
// `face` as Qt's PDF writer embeds it, or an invalid font. The writer embeds
// a font it knows from its font database (not one read from a file alone):
// the file is added to it once per path.
QRawFont EmbeddedFont(const cad::Font& face) {
  static std::mutex mutex;
  static std::map<std::string, QString> families;
  QString family;
  {
    std::lock_guard lock(mutex);
    auto it = families.find(face.path());
    if (it == families.end()) {
      const int id = QFontDatabase::addApplicationFont(QString::fromStdString(face.path()));
      it = families.emplace(face.path(), id < 0 ? QString() : QFontDatabase::applicationFontFamilies(id).value(0)).first;
    }
    family = it->second;
  }
  if (family.isEmpty()) return {};
  QFont f(family);
  f.setPixelSize(static_cast<int>(kFontPixels));
  f.setHintingPreference(QFont::PreferNoHinting);
  f.setKerning(false);
  f.setStyleStrategy(QFont::PreferOutline);
  QRawFont raw = QRawFont::fromFont(f);
  // The glyph numbers of the layout must be this font's: another font of the
  // same family (an older system copy) is not used.
  const QString probe = QStringLiteral("HЖØ№0эЭ…");
  const QList<quint32> glyphs = raw.glyphIndexesForString(probe);
  for (int i = 0; i < probe.size(); ++i)
    if (const std::uint32_t g = face.glyph(probe.at(i).unicode()); g != 0 && glyphs.value(i) != g) return {};
  return raw;
}
}  // namespace

QRawFont PdfBackend::PdfFont() { return EmbeddedFont(cad::DraftingFont()); }

QRawFont PdfBackend::PdfFallbackFont() {
  const cad::Font* fallback = cad::DraftingFont().fallback();
  return fallback ? EmbeddedFont(*fallback) : QRawFont();
}

void PdfBackend::DrawText(const TextPrim& text) {
  // Texts stay texts in the PDF, set in the drafting font that the file
  // embeds (and its fallback face for the letters set with it), each glyph
  // where the layout put it.
  bool embedded = device_->font.isValid();
  for (const GlyphRun& r : text.runs)
    for (const cad::PlacedGlyph& g : r.run.glyphs)
      if (g.fallback && !device_->fallback.isValid()) embedded = false;
  if (!embedded) {
    PainterBackend::DrawText(text);
    return;
  }
  const cad::Font& font = cad::DraftingFont();
  for (const GlyphRun& r : text.runs) {
    if (r.run.glyphs.empty()) continue;
    const cad::Transform& f = r.run.frame;
    const QTransform frame(f.a, f.d, f.b, f.e, f.c, f.f);
    painter_->setPen(r.colour);
    // One glyph run per face: font pixels (y down) → run space millimetres
    // → sheet → device.
    for (const bool fallback : {false, true}) {
      const double mmPerPixel = r.run.height / font.capHeight() * font.scale(fallback) / kFontPixels;
      QList<quint32> glyphs;
      QList<QPointF> positions;
      for (const cad::PlacedGlyph& g : r.run.glyphs) {
        if (g.fallback != fallback) continue;
        glyphs << g.glyph;
        positions << QPointF(g.x / mmPerPixel, 0);
      }
      if (glyphs.isEmpty()) continue;
      QGlyphRun run;
      run.setRawFont(fallback ? device_->fallback : device_->font);
      run.setGlyphIndexes(glyphs);
      run.setPositions(positions);
      painter_->setWorldTransform(QTransform::fromScale(mmPerPixel, -mmPerPixel) * frame * sheetToDevice_);
      painter_->drawGlyphRun(QPointF(0, 0), run);
    }
  }
}

void PdfBackend::NewPage(const QRectF& sheet) {
  QPdfWriter& w = *device_->writer;
  w.setPageLayout(PageLayoutFor(sheet));
  if (!w.newPage()) throw std::runtime_error("Не удалось начать лист документа PDF");
  if (device_->background != Qt::white)
    device_->painter.fillRect(QRectF(0, 0, w.width(), w.height()), device_->background);
  Attach(&device_->painter, SheetTransform(sheet, kPdfResolution / 25.4), 0);
}

PdfBackend::~PdfBackend() {
  if (device_->painter.isActive()) device_->painter.end();
}

void PdfBackend::Finish() {
  if (device_->painter.isActive() && !device_->painter.end())
    throw std::runtime_error("Не удалось записать документ PDF");
  device_->writer.reset();
}

}  // namespace virdal::render
