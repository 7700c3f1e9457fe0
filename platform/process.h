#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace orvanta {

// Starts a program with the given arguments (argv[0] is the program's path),
// without a shell, inheriting the environment and the current folder; no
// descriptor but the standard three is passed on. Returns whether it started.
// The child is reaped in the background so it never lingers as a zombie.
bool StartProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments);

// The same for a program found through PATH by its bare name.
bool StartProgramOnPath(const std::string& name, const std::vector<std::string>& arguments);

}  // namespace orvanta
