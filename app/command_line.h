#pragma once

#include <string>
#include <vector>

namespace orvanta {

// The switches the program knows. A switch is present when one whole argument
// equals it exactly, in the same case, anywhere after the program path; every
// other argument is ignored.
struct CommandLine {
  bool Debug = false;    // "-debug": the window opens to WebKit's inspector
  bool Update = false;   // "-update": started by a self-update
  bool Help = false;     // "--help": print the usage and end
  bool Version = false;  // "--version": print the version and end
};

// `arguments` starts with the program path.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

}  // namespace orvanta
