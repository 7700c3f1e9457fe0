#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orvanta::devservice {

inline constexpr int kDefaultPort = 8080;
inline constexpr std::int64_t kDefaultTokenLifetimeSeconds = 7200;

struct Options {
  std::filesystem::path dataDir;
  // 0: any free port.
  int port = kDefaultPort;
  // Only the address line on standard output, for a program that starts the server.
  bool printPortOnly = false;
  std::filesystem::path clientBinary;
  std::int64_t tokenLifetimeSeconds = kDefaultTokenLifetimeSeconds;
};

struct OptionsResult {
  std::optional<Options> options;
  // Why the command line was refused; empty with --help.
  std::string problem;
};

// Reads --data DIR [--port N] [--print-port] [--client-binary PATH]
// [--token-lifetime SECONDS] [--help].
OptionsResult ParseOptions(const std::vector<std::string>& arguments);

extern const char* const kUsage;

}  // namespace orvanta::devservice
