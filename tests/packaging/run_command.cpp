/*
 * Runs a shell command for the packaging tests with the display variables removed, collecting its
 * standard output and exit code. Quoted makes any text safe to pass as a single shell word.
 */
#include "run_command.h"

#include <sys/wait.h>

#include <cstdio>

namespace orvanta::test {

// Only standard output is read, so callers append 2>&1 to capture errors too. If popen fails, the
// default-constructed result is returned. A command killed by a signal reports 128 plus the signal
// number, so SIGKILL (9) gives 137.
CommandResult RunWithoutDisplay(const std::string& command) {
  CommandResult result;
  const std::string line = "env -u DISPLAY -u WAYLAND_DISPLAY sh -c " + Quoted(command);
  FILE* pipe = popen(line.c_str(), "r");
  if (pipe == nullptr) {
    return result;
  }
  char buffer[512];
  std::size_t got = 0;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
    result.output.append(buffer, got);
  }
  const int status = pclose(pipe);
  if (WIFEXITED(status)) {
    result.exitCode = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.exitCode = 128 + WTERMSIG(status);
  }
  return result;
}

// Wraps the text in single quotes and turns each embedded quote into '\'': close the quote, add an
// escaped quote, reopen. For example, it's becomes 'it'\''s'.
std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

}  // namespace orvanta::test
