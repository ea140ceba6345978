#include "cli/Progress.h"

#include "cli/Command.h"
#include "cli/Console.h"

#include <cstdio>

namespace virdal::cli {

ProgressBar::ProgressBar(QString label) : label_(std::move(label)), terminal_(IsTerminal(Stream::Err)) {}

ProgressBar::~ProgressBar() { clear(); }

void ProgressBar::show(std::size_t done, std::size_t total) {
  if (!terminal_ || total == 0) return;
  const auto now = std::chrono::steady_clock::now();
  if (drawn_ && done < total && now - last_ < std::chrono::milliseconds(100)) return;
  last_ = now;
  constexpr int kWidth = 30;
  const int filled = static_cast<int>(kWidth * done / total);
  const int percent = static_cast<int>(100 * done / total);
  const QString bar = QString(filled, QChar(0x2588)) + QString(kWidth - filled, QChar(0x2591));
  Err(QStringLiteral("\r%1 %2 %3 из %4 (%5 %)\x1b[K")
          .arg(label_, bar)
          .arg(done)
          .arg(total)
          .arg(percent));
  Flush(Stream::Err);
  drawn_ = true;
}

void ProgressBar::clear() {
  if (!drawn_) return;
  Err(QStringLiteral("\r\x1b[K"));
  Flush(Stream::Err);
  drawn_ = false;
}

}  // namespace virdal::cli
