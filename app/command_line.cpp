/*
 * Turns the argument list into the four switch flags by exact, case-sensitive matching of whole
 * arguments.
 */
#include "app/command_line.h"

#include <algorithm>

namespace orvanta {

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  const auto has = [&](const char* name) {
    // The search starts after the program path, so an empty list or the path alone gives all flags
    // false.
    return arguments.size() > 1 && std::find(arguments.begin() + 1, arguments.end(), name) != arguments.end();
  };
  return {has("-debug"), has("-update"), has("--help"), has("--version")};
}

}  // namespace orvanta
