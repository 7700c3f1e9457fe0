#pragma once

#include <string>

namespace orvanta::test {

struct CommandResult {
  int exitCode = -1;   // 128 + signal number when a signal ended it
  std::string output;  // standard output; standard error is left alone
};

// Runs `command` through /bin/sh without a display (DISPLAY and
// WAYLAND_DISPLAY removed) and waits for it.
CommandResult RunWithoutDisplay(const std::string& command);

// `text` quoted for the shell.
std::string Quoted(const std::string& text);

}  // namespace orvanta::test
