#include "DrawBatchCommand.h"

#include "BatchStop.h"
#include "Catalogue.h"
#include "DrawBatch.h"
#include "LayoutOption.h"
#include "Progress.h"
#include "Pictures.h"
#include "Utf8.h"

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

  const std::unique_ptr<Catalogue> catalogue = OpenCatalogue(ctx);
  BatchStop stop;
  ProgressBar bar(QStringLiteral("Чертежи"));
  std::size_t done = 0, total = 0;
  const BatchProgress progress = [&](std::size_t d, std::size_t t) {
    done = d;
    total = t;
    bar.show(d, t);
    return !stop.requested();
  };
  // Each file is reported as soon as it is in place.
  options.drawn = [&](const BatchDrill& drill, const QString& file) {
    bar.clear();
    stop.report(QString::number(drill.id) + '\t' + QDir::toNativeSeparators(file));
  };
  const DrawBatchResult result = album ? DrawAlbum(*catalogue, selection, out, options, progress)
                                       : DrawToFolder(*catalogue, selection, out, options, progress);
  bar.clear();

  QString err;
  for (FailedDrawing f : result.failed) {
    // A designation is shown as list shows it: no control character reaches the terminal.
    f.drill.designation = QString::fromStdString(VisibleText(f.drill.designation.toStdString()));
    err += FailedDrawingText(f) + '\n';
  }
  const QString failed = result.failed.empty() ? QString()
                                               : QStringLiteral("; не удалось: %1").arg(result.failed.size());
  const QString threads = QStringLiteral(" (потоков: %1)").arg(result.threads);
  const bool stopped = result.cancelled;
  const QString stoppedBy = stopped ? QStringLiteral("Остановлено, %1: ").arg(stop.reason()) : QString();
  if (album && stopped)
    err += stoppedBy + QStringLiteral("альбом «%1» не записан (готово листов: %2 из %3)%4\n")
                           .arg(QDir::toNativeSeparators(out))
                           .arg(done)
                           .arg(total)
                           .arg(failed);
  else if (album && result.drawn.empty())
    err += "Альбом «" + QDir::toNativeSeparators(out) + "» не записан: нет ни одного чертежа" + failed + '\n';
  else if (album)
    err += QStringLiteral("Альбом «%1»: листов %2%3%4\n")
               .arg(QDir::toNativeSeparators(out))
               .arg(result.drawn.size())
               .arg(threads, failed);
  else
    err += stoppedBy + QStringLiteral("Чертежей в папке «%1»: %2%3%4%5\n")
                           .arg(QDir::toNativeSeparators(out))
                           .arg(result.drawn.size())
                           .arg(stopped ? QStringLiteral(" из %1").arg(total) : QString())
                           .arg(result.drawn.empty() ? QString() : threads, failed);
  Err(err);
  if (stopped) return stop.status();
  return result.failed.empty() && !result.drawn.empty() ? 0 : 1;
}

}  // namespace virdal::cli
