#pragma once
// What the command line tells the user: Russian messages, each with the place
// in the script where the answer it is about began, and, inside a command,
// the command's name in front ("Команда LINE: …").

#include <cstddef>
#include <string>
#include <vector>

namespace virdal::cad {

struct Message {
  std::size_t position = 0;  // byte offset in the script where the answer began
  std::string text;          // Russian, UTF-8
};

class Messages {
 public:
  // The name the messages are prefixed with ("Команда LINE"); empty at the
  // command prompt.
  void setCommand(std::string name) { command_ = std::move(name); }
  // Keeps the message, up to limits::kMaxMessages; then one note says the
  // rest were dropped.
  void add(std::size_t at, std::string text);
  const std::vector<Message>& all() const { return messages_; }

 private:
  std::vector<Message> messages_;
  std::string command_;
  bool truncated_ = false;
};

// A typed text as a message quotes it: its first 80 bytes, cut at a character's
// start, with "…" when it was longer.
std::string Shortened(const std::string& typed);

}  // namespace virdal::cad
