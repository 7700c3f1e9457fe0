#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace orvanta {

// The three values that tie the client to its platform: the web service's base
// address, the update manifest's address, and the key shared with the service for
// request signatures. They come from "service.ini" (section Service) in the working
// folder; nothing of a real service is built into the program.
struct ServiceSettings {
  std::string ServiceBaseUrl;
  std::string ManifestUrl;
  std::string SignKey;
};

inline constexpr const char* kServiceSettingsFile = "service.ini";

struct ServiceSettingsResult {
  std::optional<ServiceSettings> settings;
  // One line for standard error when settings is empty; names the file and the
  // key, never a key's value.
  std::string problem;
};

// Reads and checks service.ini. SignKey must be 32 lower-case hexadecimal digits
// and both addresses must be present.
ServiceSettingsResult LoadServiceSettings(const std::filesystem::path& file);

// True for a signing key of exactly 32 lower-case hexadecimal digits.
bool IsWellFormedSignKey(const std::string& key);

}  // namespace orvanta
