#include "DrawBatchCommand.h"

#include "Catalogue.h"
#include "DrawBatch.h"
#include "LayoutOption.h"
#include "Progress.h"
#include "Pictures.h"

#include <QDir>

#include <stdexcept>

namespace virdal::cli {

namespace {

[[noreturn]] void Wrong(const QString& what) { throw std::runtime_error(what.toStdString()); }

}  // namespace

bool DrawsMany(const Context& ctx) {
  return Flag(ctx, "--all") || ctx.options.contains("--ids") || ctx.options.contains("--format");
}

int DrawMany(Context& ctx) {
  const bool all = Flag(ctx, "--all");
  const bool ids = ctx.options.contains("--ids");
  if (ctx.options.contains("--id"))
    Wrong("--id рисует одно сверло; для многих задайте --all или --ids без --id");
  if (all && ids) Wrong("задайте что-то одно: --all или --ids");
  if (!all && !ids) Wrong("--format — для многих сверл: задайте --all или --ids");
  if (Flag(ctx, "--messages")) Wrong("--messages — только для одного сверла (--id)");
  const QString out = Option(ctx, "-o");
  if (out.isEmpty()) Wrong("не задан -o ПАПКА/ (с --format) или -o АЛЬБОМ.pdf");
  const QString formatText = Option(ctx, "--format");
  const bool folderLike = out.endsWith('/') || out.endsWith(QDir::separator()) || QFileInfo(out).isDir();
  const bool pdfName = out.toLower().endsWith(QLatin1String(".pdf")) && !folderLike;
  if (formatText.isEmpty() && !pdfName)
    Wrong("для папки чертежей нужен --format dxf|pdf|svg|png; один PDF-альбом: -o ИМЯ.pdf");
  if (!formatText.isEmpty() && pdfName)
    Wrong("-o «" + out + "» — имя альбома: уберите --format; для папки задайте -o ПАПКА/");
  const bool album = formatText.isEmpty();

  DrawBatchOptions options;
  if (!album) {
    try {
      options.format = ParseDrawingFormat(formatText);
    } catch (const std::invalid_argument& e) {
      Wrong(QString::fromUtf8(e.what()));
    }
  }
  if (const QString d = Option(ctx, "--dpi"); !d.isEmpty()) {
    if (album || options.format != DrawingFormat::Png) Wrong("--dpi — только для --format png");
    bool ok = false;
    options.dpi = QString(d).replace(',', '.').toDouble(&ok);
    if (!ok || !(options.dpi >= 10 && options.dpi <= 1200))
      Wrong("--dpi «" + d + "»: нужно число от 10 до 1200");
  }
  options.layout = LayoutOption(ctx);
  DrillSelection selection;
  selection.all = all;
  if (ids) {
    try {
      selection.ranges = ParseIdRanges(Option(ctx, "--ids").toStdString());
    } catch (const std::invalid_argument& e) {
      Wrong("--ids " + QString::fromUtf8(e.what()));
    }
  }

  const std::unique_ptr<Catalogue> catalogue = OpenCatalogue(ctx, true);
  ProgressBar bar(QStringLiteral("Чертежи"));
  const BatchProgress progress = [&](std::size_t done, std::size_t total) {
    bar.show(done, total);
    return true;
  };
  const DrawBatchResult result = album ? DrawAlbum(*catalogue, selection, out, options, progress)
                                       : DrawToFolder(*catalogue, selection, out, options, progress);
  bar.clear();

  QString written;
  for (const DrawBatchResult::Drawn& d : result.drawn)
    written += QString::number(d.drill.id) + '\t' + QDir::toNativeSeparators(d.file) + '\n';
  Out(written);
  QString err;
  for (const FailedDrawing& f : result.failed) err += FailedDrawingText(f) + '\n';
  const QString failed = result.failed.empty() ? QString()
                                               : QStringLiteral("; не удалось: %1").arg(result.failed.size());
  const QString threads = QStringLiteral(" (потоков: %1)").arg(result.threads);
  if (album && result.drawn.empty())
    err += "Альбом «" + QDir::toNativeSeparators(out) + "» не записан: нет ни одного чертежа" + failed + '\n';
  else if (album)
    err += QStringLiteral("Альбом «%1»: листов %2%3%4\n")
               .arg(QDir::toNativeSeparators(out))
               .arg(result.drawn.size())
               .arg(threads, failed);
  else
    err += QStringLiteral("Чертежей в папке «%1»: %2%3%4\n")
               .arg(QDir::toNativeSeparators(out))
               .arg(result.drawn.size())
               .arg(result.drawn.empty() ? QString() : threads, failed);
  Err(err);
  return result.failed.empty() && !result.drawn.empty() ? 0 : 1;
}

}  // namespace virdal::cli
