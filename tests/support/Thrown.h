#pragma once
// The message of the `Error` that `fn` throws, or "(no error)" when it
// throws none (another exception goes through and fails the test).

#include <functional>
#include <string>

namespace virdal::test {

template <class Error>
std::string Thrown(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const Error& e) {
    return e.what();
  }
  return "(no error)";
}

}  // namespace virdal::test
