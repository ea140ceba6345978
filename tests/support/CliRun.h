#pragma once
// virdal-cli run as a user runs it, for the tests of every folder: its exit
// status, what it printed, and the exact bytes of its standard output.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace virdal::test {

struct CliResult {
  int status = -1;  // -1: it crashed or did not end in time
  QString out, err;
  QByteArray outBytes;
};

// Runs virdal-cli (VIRDAL_CLI) with `args` in `workDir` (empty: this process's folder).
inline CliResult RunCli(const QStringList& args, const QString& workDir = {}) {
  QProcess p;
  if (!workDir.isEmpty()) p.setWorkingDirectory(workDir);
  p.start(VIRDAL_CLI, args);
  p.waitForFinished(60000);
  CliResult r;
  r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.outBytes = p.readAllStandardOutput();
  r.out = QString::fromUtf8(r.outBytes);
  r.err = QString::fromUtf8(p.readAllStandardError());
  return r;
}

}  // namespace virdal::test
