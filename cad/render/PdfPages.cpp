// The pages of a PDF album, rendered (Pictures.h).

#include "cad/render/Frontend.h"
#include "cad/render/Pictures.h"
#include "cad/render/RenderBackend.h"

#include <QBuffer>

#include <memory>

namespace virdal::render {

QByteArray RenderPdfPages(const std::vector<const cad::Drawing*>& drawings) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  std::unique_ptr<PdfBackend> pdf;
  for (const cad::Drawing* drawing : drawings) {
    const DisplayList list = RenderDrawing(*drawing, {});
    if (!pdf)
      pdf = std::make_unique<PdfBackend>(list.sheet, buffer, QString());
    else
      pdf->NewPage(list.sheet);
    Replay(list, *pdf);
  }
  if (pdf) pdf->Finish();
  return buffer.data();
}

QByteArray RenderPdfPagesOf(const std::function<bool(cad::Drawing&)>& next) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  std::unique_ptr<PdfBackend> pdf;
  cad::Drawing drawing;
  while (next(drawing)) {
    const DisplayList list = RenderDrawing(drawing, {});
    if (!pdf)
      pdf = std::make_unique<PdfBackend>(list.sheet, buffer, QString());
    else
      pdf->NewPage(list.sheet);
    Replay(list, *pdf);
    drawing = cad::Drawing();
  }
  if (pdf) pdf->Finish();
  return buffer.data();
}

}  // namespace virdal::render
