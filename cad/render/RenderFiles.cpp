#include "cad/render/RenderFiles.h"

#include "cad/render/Frontend.h"
#include "cad/render/PngWriter.h"
#include "cad/render/RenderBackend.h"
#include "cad/render/SvgWriter.h"
#include "common/WriteFile.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>

#include <stdexcept>

namespace virdal::render {

namespace {

QString TitleOf(const QString& path) { return QFileInfo(path).completeBaseName(); }

QString CannotWrite(const QString& path, const QString& why) {
  return QStringLiteral("Не удалось записать файл «%1»: %2").arg(QDir::toNativeSeparators(path), why);
}

// The file's bytes, made in memory.
template <typename F>
QByteArray InMemory(const QString& path, F&& write) {
  QByteArray bytes;
  QBuffer file(&bytes);
  file.open(QIODevice::WriteOnly);
  try {
    write(file);
  } catch (const std::exception& e) {
    throw std::runtime_error(CannotWrite(path, QString::fromUtf8(e.what())).toStdString());
  }
  file.close();
  return bytes;
}

// Written through a new temporary file renamed over `path`
// (WriteFileReplacing): a failure leaves an earlier file as it was.
void Replacing(const QString& path, const QByteArray& bytes) {
  WriteFileReplacing(path.toStdString(), std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
}

QByteArray PngBytes(const cad::Drawing& drawing, const QString& path, double dpi) {
  const DisplayList list = RenderDrawing(drawing, {});
  return InMemory(path, [&](QIODevice& out) { WriteDisplayListPng(list, dpi, Background(ColourScheme::Paper), out); });
}

QByteArray PdfBytes(const cad::Drawing& drawing, const QString& path) {
  const DisplayList list = RenderDrawing(drawing, {});
  return InMemory(path, [&](QIODevice& out) {
    PdfBackend pdf(list.sheet, out, TitleOf(path));
    Replay(list, pdf);
    pdf.Finish();
  });
}

QByteArray SvgBytes(const cad::Drawing& drawing, const QString& path, SvgText text) {
  const DisplayList list = RenderDrawing(drawing, {});
  return InMemory(path, [&](QIODevice& out) {
    SvgBackend svg(list.sheet, out, TitleOf(path), text);
    Replay(list, svg);
    svg.Finish();
  });
}

}  // namespace

QImage RenderImage(const cad::Drawing& drawing, double dpi) {
  const DisplayList list = RenderDrawing(drawing, {});
  PngBackend png(list.sheet, dpi, Background(ColourScheme::Paper));
  Replay(list, png);
  return png.Image();
}

void WritePng(const cad::Drawing& drawing, const QString& path, double dpi) {
  Replacing(path, PngBytes(drawing, path, dpi));
}

void WritePdf(const cad::Drawing& drawing, const QString& path) { Replacing(path, PdfBytes(drawing, path)); }

void WriteSvg(const cad::Drawing& drawing, const QString& path, SvgText text) {
  Replacing(path, SvgBytes(drawing, path, text));
}

QByteArray RenderedBytes(const cad::Drawing& drawing, const QString& path, double dpi, SvgText svgText) {
  const QString ext = QFileInfo(path).suffix().toLower();
  if (ext == QLatin1String("png")) return PngBytes(drawing, path, dpi);
  if (ext == QLatin1String("pdf")) return PdfBytes(drawing, path);
  if (ext == QLatin1String("svg")) return SvgBytes(drawing, path, svgText);
  return {};
}

bool WriteRendered(const cad::Drawing& drawing, const QString& path, double dpi, SvgText svgText) {
  const QString ext = QFileInfo(path).suffix().toLower();
  if (ext == QLatin1String("png"))
    WritePng(drawing, path, dpi);
  else if (ext == QLatin1String("pdf"))
    WritePdf(drawing, path);
  else if (ext == QLatin1String("svg"))
    WriteSvg(drawing, path, svgText);
  else
    return false;
  return true;
}

}  // namespace virdal::render
