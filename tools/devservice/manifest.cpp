/*
 * Describes the client build offered for self-update and builds the update manifest around it.
 * MakeClientBuild turns a file into a digest and an address path. PublishedBuild holds the current
 * build under a mutex, so request threads can read it while another thread replaces it.
 * ManifestAnswer and FileFor use that build to answer manifest and download requests.
 */
#include "tools/devservice/manifest.h"

#include "service/md5.h"

namespace orvanta::devservice {

std::optional<ClientBuild> MakeClientBuild(const std::filesystem::path& path, const std::string& md5,
                                           const std::string& name) {
  std::error_code error;
  // The error_code overload means a missing or unreadable path gives nothing instead of throwing.
  if (!std::filesystem::is_regular_file(path, error)) {
    return std::nullopt;
  }
  ClientBuild build;
  // An empty result from Md5HexOfFile is treated as an unreadable file.
  build.md5 = md5.empty() ? Md5HexOfFile(path) : md5;
  if (build.md5.empty()) {
    return std::nullopt;
  }
  // For example, the path /tmp/client.bin with no name gives /Update/orvanta/client.bin.
  build.urlPath = kClientBuildFolder + (name.empty() ? path.filename().string() : name);
  build.file = path;
  return build;
}

void PublishedBuild::Set(std::optional<ClientBuild> build) {
  const std::lock_guard lock(mutex_);
  build_ = std::move(build);
}

std::optional<ClientBuild> PublishedBuild::Get() {
  const std::lock_guard lock(mutex_);
  // Returns a copy taken under the lock, so the caller can use it after another thread has called
  // Set.
  return build_;
}

std::optional<std::filesystem::path> PublishedBuild::FileFor(const std::string& urlPath) {
  const std::lock_guard lock(mutex_);
  // Only the exact path of the published build maps to a file, so an old build's address stops
  // resolving once another build is set.
  if (build_ && build_->urlPath == urlPath) {
    return build_->file;
  }
  return std::nullopt;
}

Json ManifestAnswer(const std::string& baseUrl, const std::optional<ClientBuild>& build, const std::vector<int>& cafes,
                    const std::string& msg) {
  const std::string pages = baseUrl + "/pages/";
  Json manifest = {
      {"msg", msg},
      {"self_update_md5", build ? build->md5 : std::string()},
      {"self_update_url", build ? baseUrl + build->urlPath : std::string()},
      {"create_account_url", pages + "create_account.html"},
      {"forget_password_url", pages + "forget_password.html"},
      {"game_news_url", pages + "news.html"},
      {"game_shop_url", pages + "shop.html"},
      {"login_home_url", pages + "home.html"},
      {"agreement_url", pages + "agreement.html"},
      {"customer_url", pages + "customer.html"},
      {"recharge_url", pages + "recharge.html"},
  };
  // A repeated cafe number rewrites the same member: 7 given twice yields one
  // Cyberbar_createaccounturl_7.
  for (const int cafe : cafes) {
    manifest["Cyberbar_createaccounturl_" + std::to_string(cafe)] =
        pages + "cyberbar_create_account_" + std::to_string(cafe) + ".html";
  }
  return manifest;
}

}  // namespace orvanta::devservice
