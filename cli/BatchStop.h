#pragma once
// Stopping a batch cleanly: Ctrl+C (SIGINT), SIGTERM and a closed standard
// output stop it after the item in hand, so that every item done is
// reported and the summary is told. A second Ctrl+C or SIGTERM ends the
// program at once, as usual.

#include <QString>

namespace virdal::cli {

class BatchStop {
 public:
  BatchStop();   // the signals caught from here on
  ~BatchStop();  // and as before again
  BatchStop(const BatchStop&) = delete;
  BatchStop& operator=(const BatchStop&) = delete;

  // A signal came, or standard output was closed.
  bool requested() const;
  // Why, for the summary: «прервано (SIGINT)» and the like; empty when not.
  QString reason() const;
  // The exit status of a stopped batch: 128 + the signal's number.
  int status() const;

  // Writes one line of the report on standard output and flushes it, so
  // that it is out as soon as its item is done. When standard output is
  // closed (a reader gone: SIGPIPE) the batch stops, and stderr says so once.
  void report(const QString& line);

 private:
  bool outputClosed_ = false;
};

}  // namespace virdal::cli
