#pragma once
// The debug log: the one sink for the game's own log lines. The runner prints it (--log) and
// dumps it (--dump). Diagnostics of the host itself go to standard error, never here.
#include <functional>
#include <string>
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

// Host diagnostics (warnings about files, platform problems) on standard error.
void warn(const std::string& message);

}  // namespace pl
