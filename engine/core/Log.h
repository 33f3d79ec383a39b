#pragma once
// The debug log: the one sink for the game's own log lines. The runner prints it (--log) and
// dumps it (--dump). Diagnostics of the host itself go to standard error, never here.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pl {

class DebugLog {
 public:
  void write(const std::string& line);
  const std::vector<std::string>& lines() const { return lines_; }
  void clear() { lines_.clear(); }
  // Called for every line as it is written (the runner's --log echo).
  void setEcho(std::function<void(const std::string&)> echo) { echo_ = std::move(echo); }

 private:
  std::vector<std::string> lines_;
  std::function<void(const std::string&)> echo_;
};

// Text from outside (a page's callback, a user name) made safe to put inside one log line: every
// character that could end the line or steer a terminal becomes '?', that is the C0 controls,
// DEL, the C1 controls (U+0080 to U+009F), the line and paragraph separators (U+2028, U+2029),
// and each byte that is not part of well-formed UTF-8 (a lone 0x9B is a terminal's CSI).
std::string oneLineText(std::string_view text);

// Host diagnostics (warnings about files, platform problems) on standard error.
void warn(const std::string& message);

}  // namespace pl
