#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/temp_dir.h"

namespace orvanta::test {

// The demo accounts of the generated content (tools/devservice/README.md).
struct DemoAccount {
  std::string_view name;
  std::string_view password;
};
inline constexpr DemoAccount kDemoAccount{"demo", "demo123"};                    // signs in; list starts as {12}
inline constexpr DemoAccount kPlayerAccount{"player", "player123"};              // signs in; list starts empty
inline constexpr DemoAccount kUnicodeAccount{"玩家+1", "wanjia+pass"};           // signs in; list starts as {7, 21}
inline constexpr DemoAccount kDisabledAccount{"disabled", "disabled123"};        // login status -3
inline constexpr DemoAccount kMalformedAccount{"malformed", "malformed123"};     // login status -4
inline constexpr DemoAccount kUnverifiedAccount{"unverified", "unverified123"};  // login status -9

// The demo games. 12: a split archive, volume records 1, 2, 3, 0 (12.z01, 12.z02,
// 12.z03, 12.zip); 7: one ".zip" volume; 21: one volume whose entries have
// names outside ASCII. The demo cafe's manifest member is Cyberbar_createaccounturl_7.
inline constexpr int kSplitGameId = 12;
inline constexpr int kSingleGameId = 7;
inline constexpr int kUnicodeGameId = 21;
inline constexpr int kDemoCafeId = 7;

// A fault switch (see the README). number is the byte count of close_after and
// wrong_length and the seconds of stall; text is the msg of manifest_msg and
// "bad_id" or "missing_member" for broken_record. count 0 keeps the switch until
// Reset. method and rangeStart narrow the requests it applies to.
struct DevFault {
  std::string path{};
  std::string kind{};
  std::optional<std::uint64_t> number{};
  std::string text{};
  std::uint64_t count = 0;
  std::string method{};
  std::optional<std::uint64_t> rangeStart{};
};

struct PublishedBuild {
  std::string md5;
  std::string url;
};

struct UsageCount {
  int game = 0;
  std::int64_t installs = 0;
  std::int64_t uninstalls = 0;
};

// A request as the server received it: the raw query and body from the wire,
// the decoded parameters in order, the Range header, the fault applied (kind
// name or empty) and the HTTP status answered.
struct ReceivedRequest {
  std::string method;
  std::string path;
  std::string query;
  std::string body;
  std::vector<std::pair<std::string, std::string>> params;
  std::string range;
  std::string fault;
  int httpStatus = 0;

  // The first decoded parameter of that name, or nothing.
  [[nodiscard]] std::optional<std::string> Param(std::string_view name) const;
};

// The real orvanta-devservice process on 127.0.0.1 with a port of its own,
// serving a fresh copy of the demo content (or a given data folder). Admin calls
// that the server refuses throw std::runtime_error. The destructor stops the
// server with SIGTERM and records a test failure when it does not end cleanly.
class DevService {
 public:
  struct Options {
    // Empty: a fresh copy of the demo content, removed afterwards.
    std::filesystem::path dataDir{};
    // The build the manifest offers (--client-binary); empty: none.
    std::filesystem::path clientBinary{};
    // Non-empty: the content is generated afresh with this "UpdateGame.so".
    std::filesystem::path plugin{};
    // 0: the server's default.
    std::int64_t tokenLifetimeSeconds = 0;
  };

  DevService();
  explicit DevService(const Options& options);
  ~DevService();
  DevService(const DevService&) = delete;
  DevService& operator=(const DevService&) = delete;

  // Fills folder with a copy of the demo content and a fresh signing key.
  static void MakeDemoContent(const std::filesystem::path& folder);

  // "http://127.0.0.1:PORT"
  [[nodiscard]] const std::string& BaseUrl() const { return baseUrl_; }
  // BaseUrl() followed by path, which starts with "/".
  [[nodiscard]] std::string Url(std::string_view path) const;
  [[nodiscard]] std::string ManifestUrl() const;
  [[nodiscard]] const std::string& SignKey() const { return signKey_; }
  [[nodiscard]] const std::filesystem::path& DataDir() const { return dataDir_; }
  [[nodiscard]] int Port() const { return port_; }
  // Writes a client's "service.ini" for this server into folder.
  void WriteServiceIni(const std::filesystem::path& folder) const;

  void SetFault(const DevFault& fault);
  // Clears every fault switch and wakes stalled answers.
  void Reset();
  // Offers file as the client build in the manifest: its MD5 (or md5 when given)
  // and an address the server hands it out from.
  PublishedBuild Publish(const std::filesystem::path& file, const std::string& md5 = {}, const std::string& name = {});
  std::vector<UsageCount> Statistics();
  std::vector<ReceivedRequest> Requests();
  void ClearRequests();
  // Lifetime of access tokens issued from now on.
  void SetTokenLifetime(std::chrono::seconds lifetime);
  // Every access token issued so far stops being valid; refresh tokens stay.
  void ExpireTokens();
  void ExpireRefreshTokens();
  // The account's list as the service keeps it.
  std::vector<int> GameList(std::string_view account);

  // Stops the server with SIGTERM and returns its exit code (128 + signal when a
  // signal ended it). Later calls return the same code.
  int Stop();

 private:
  [[nodiscard]] std::string AdminGet(const std::string& path) const;
  std::string AdminPost(const std::string& path, const std::string& body) const;

  std::unique_ptr<TempDir> ownDir_;
  std::filesystem::path dataDir_;
  std::string signKey_;
  std::string baseUrl_;
  int port_ = 0;
  pid_t pid_ = -1;
  std::optional<int> exitCode_;
};

}  // namespace orvanta::test
