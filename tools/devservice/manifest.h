#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tools/devservice/json_text.h"

namespace orvanta::devservice {

inline constexpr const char* kManifestPath = "/Update/orvanta/UpdateInfo.json";
inline constexpr const char* kClientBuildFolder = "/Update/orvanta/";

// The client build the manifest offers: its digest and the address path under
// which the server hands out the file.
struct ClientBuild {
  std::string md5;
  std::string urlPath;
  std::filesystem::path file;
};

// A build of the file at path, served under kClientBuildFolder followed by name
// (the file's own name when empty). The digest is the file's, unless md5 is
// given. Nothing when the file cannot be read.
std::optional<ClientBuild> MakeClientBuild(const std::filesystem::path& path, const std::string& md5,
                                           const std::string& name);

// The build the manifest currently offers; tests publish others. Safe to use
// from any thread.
class PublishedBuild {
 public:
  void Set(std::optional<ClientBuild> build);
  [[nodiscard]] std::optional<ClientBuild> Get();
  // The file behind an address path of the published build.
  [[nodiscard]] std::optional<std::filesystem::path> FileFor(const std::string& urlPath);

 private:
  std::mutex mutex_;
  std::optional<ClientBuild> build_;
};

// The update manifest: msg, the published build's self_update_md5 and
// self_update_url (empty when none is published), the platform's page addresses
// and one Cyberbar_createaccounturl_<n> member per cafe.
Json ManifestAnswer(const std::string& baseUrl, const std::optional<ClientBuild>& build, const std::vector<int>& cafes,
                    const std::string& msg);

}  // namespace orvanta::devservice
