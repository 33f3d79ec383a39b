#pragma once
// Runs our executables as tools and CI do, and collects what they print.
#include <cstdio>
#include <string>

#include <sys/wait.h>  // Required for: WIFEXITED, WEXITSTATUS of the runner's exit status

namespace runner {

struct Result {
  int status;          // the exit status; -1 when the runner did not exit (a signal, a crash)
  std::string output;  // standard output and error together
};

// Runs a shell command and collects its standard output (redirect standard error in the command
// to see it too).
inline Result runCommand(const std::string& cmd) {
  Result r{-1, ""};
  FILE* pipe = popen(cmd.c_str(), "r");
  if (!pipe) return r;
  char buf[4096];
  while (std::fgets(buf, sizeof buf, pipe)) r.output += buf;
  const int raw = pclose(pipe);
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return r;
}

// The runner: args are passed through a shell; prefix goes in front of the command (an
// environment setting such as "POLYLOOP_NO_GL=1", or a command such as timeout).
inline Result run(const std::string& args, const std::string& prefix = "") {
  return runCommand(prefix + (prefix.empty() ? "" : " ") + std::string(POLYLOOP_BIN_DIR) + "/polyloop " + args +
                    " 2>&1");
}

}  // namespace runner
