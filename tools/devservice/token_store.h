#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace orvanta::devservice {

struct TokenPair {
  std::string token;
  std::string refreshToken;
};

// Access and refresh tokens: random texts, each valid for its lifetime. Renewing
// with a refresh token revokes that refresh token and the access token issued
// with it. Safe to use from any thread.
class TokenStore {
 public:
  using Seconds = std::chrono::seconds;

  TokenStore(Seconds tokenLifetime, Seconds refreshLifetime);

  TokenPair Issue(const std::string& account);
  // The account of a valid access token.
  std::optional<std::string> AccountOf(const std::string& token);
  // A new pair for a valid refresh token; nothing for an unknown or expired one.
  std::optional<TokenPair> Renew(const std::string& refreshToken);

  // New lifetimes apply to tokens issued from now on.
  void SetLifetimes(std::optional<Seconds> tokenLifetime, std::optional<Seconds> refreshLifetime);
  [[nodiscard]] Seconds TokenLifetime();
  void ExpireAccessTokens();
  void ExpireRefreshTokens();

 private:
  using Clock = std::chrono::steady_clock;
  struct Grant {
    std::string account;
    Clock::time_point expiry;
    // For a refresh token: the access token issued with it.
    std::string partner;
  };

  TokenPair IssueLocked(const std::string& account);
  void DropExpiredLocked();

  std::mutex mutex_;
  Seconds tokenLifetime_;
  Seconds refreshLifetime_;
  std::map<std::string, Grant> access_;
  std::map<std::string, Grant> refresh_;
};

// 32 lower-case hexadecimal digits from the system's random source.
std::string RandomHex32();

}  // namespace orvanta::devservice
