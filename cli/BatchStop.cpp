#include "cli/BatchStop.h"

#include "cli/Command.h"
#include "cli/Console.h"

#include <cerrno>
#include <csignal>
#include <cstdio>

namespace virdal::cli {

namespace {

volatile std::sig_atomic_t g_signal = 0;

extern "C" void OnStopSignal(int signal) { g_signal = signal; }

#ifndef _WIN32
struct sigaction g_oldInt, g_oldTerm, g_oldPipe;
#else
void (*g_oldInt)(int) = SIG_DFL;
void (*g_oldTerm)(int) = SIG_DFL;
#endif

}  // namespace

BatchStop::BatchStop() {
  g_signal = 0;
#ifndef _WIN32
  struct sigaction sa {};
  sa.sa_handler = OnStopSignal;
  sigemptyset(&sa.sa_mask);
  // Interrupted calls go on (the catalogue's writes among them); the
  // second signal of a kind ends the program.
  sa.sa_flags = SA_RESTART | SA_RESETHAND;
  sigaction(SIGINT, &sa, &g_oldInt);
  sigaction(SIGTERM, &sa, &g_oldTerm);
  // A closed pipe is seen as a failed write (EPIPE) instead of ending the
  // program before it could say what it did.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &g_oldPipe);
#else
  g_oldInt = std::signal(SIGINT, OnStopSignal);
  g_oldTerm = std::signal(SIGTERM, OnStopSignal);
#endif
}

BatchStop::~BatchStop() {
#ifndef _WIN32
  sigaction(SIGINT, &g_oldInt, nullptr);
  sigaction(SIGTERM, &g_oldTerm, nullptr);
  sigaction(SIGPIPE, &g_oldPipe, nullptr);
#else
  std::signal(SIGINT, g_oldInt);
  std::signal(SIGTERM, g_oldTerm);
#endif
}

bool BatchStop::requested() const { return g_signal != 0 || outputClosed_; }

QString BatchStop::reason() const {
  switch (g_signal) {
    case SIGINT: return QStringLiteral("прервано (Ctrl+C, SIGINT)");
    case SIGTERM: return QStringLiteral("прервано (SIGTERM)");
    default: break;
  }
  return outputClosed_ ? QStringLiteral("стандартный вывод закрыт") : QString();
}

int BatchStop::status() const {
  if (g_signal != 0) return 128 + g_signal;
#ifdef SIGPIPE
  return 128 + SIGPIPE;
#else
  return 1;
#endif
}

void BatchStop::report(const QString& line) {
  if (outputClosed_) return;
  const QByteArray b = (line + '\n').toUtf8();
  errno = 0;
  const bool written = Write(Stream::Out, std::string_view(b.constData(), static_cast<std::size_t>(b.size()))) &&
                       Flush(Stream::Out);
  if (written) return;
  outputClosed_ = true;
  Err(QStringLiteral("virdal-cli: стандартный вывод закрыт (%1): строки отчёта больше не выводятся, "
                     "пакет остановлен после текущего сверла\n")
          .arg(errno == EPIPE ? QStringLiteral("читатель канала завершился") : QStringLiteral("ошибка записи")));
}

}  // namespace virdal::cli
