#pragma once

#include <string>

namespace orvanta {

// The text of one of the scripts in ui/scripts (for example "bridge.js"),
// packed into the executable; empty when there is no such script.
std::string UiScript(const char* name);

}  // namespace orvanta
