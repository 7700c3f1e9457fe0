#pragma once

#include <string>

namespace orvanta {

// What "--help" and "--version" print on standard output.
std::string HelpText();
std::string VersionText();

}  // namespace orvanta
