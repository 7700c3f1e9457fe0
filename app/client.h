#pragma once

#include <functional>
#include <string>
#include <vector>

namespace orvanta {

class WindowHost;

// Receives the program's window once it exists, before its first page loads:
// how a program that embeds the client (the scenario tests) reaches it.
using WindowCreated = std::function<void(WindowHost&)>;

// The program's run from start to end: engine, packed pages, command line,
// single instance, self-replacement, settings, window, update page, main loop.
// "--help" and "--version" print their text and return 0 before any of that.
// Returns the exit code: -1 when the engine cannot start (no display), 0 when
// another instance runs or the single-instance mark cannot be made, otherwise
// the main loop's result once the window has closed.
int RunClient(const std::vector<std::string>& arguments, const WindowCreated& onWindow = {});

}  // namespace orvanta
