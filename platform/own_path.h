#pragma once

#include <filesystem>

namespace orvanta {

// Full path of the running executable; empty when the system cannot tell.
std::filesystem::path OwnExecutablePath();

}  // namespace orvanta
