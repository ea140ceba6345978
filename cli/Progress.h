#pragma once
// A progress bar on stderr for the commands that work through many items,
// drawn only when stderr is a terminal: redirected, stderr gets the
// command's summary alone.

#include <QString>

#include <chrono>
#include <cstddef>

namespace virdal::cli {

class ProgressBar {
 public:
  explicit ProgressBar(QString label);
  ~ProgressBar();
  // Shows `done` of `total` (at most ten times a second, and at the end).
  void show(std::size_t done, std::size_t total);
  // Clears the bar, so that the summary starts on a clean line.
  void clear();

 private:
  QString label_;
  bool terminal_ = false;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point last_{};
};

}  // namespace virdal::cli
