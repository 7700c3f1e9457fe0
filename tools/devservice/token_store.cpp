/*
 * Issues and tracks random access and refresh tokens in two maps guarded by one mutex. Issue
 * purges expired grants and adds a fresh pair. AccountOf and Renew check expiry on lookup. Renew
 * retires the refresh token and its partner access token before issuing a replacement pair. The
 * Locked helpers expect the caller to hold mutex_.
 */
#include "tools/devservice/token_store.h"

#include <cstdint>
#include <random>

namespace orvanta::devservice {

std::string RandomHex32() {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::random_device source;
  std::string text;
  // Each 32-bit draw yields eight digits, lowest nibble first; four draws fill the 32 characters.
  while (text.size() < 32) {
    std::uint32_t bits = source();
    for (int i = 0; i < 8; ++i) {
      text.push_back(kDigits[bits & 0xfU]);
      bits >>= 4U;
    }
  }
  return text;
}

TokenStore::TokenStore(Seconds tokenLifetime, Seconds refreshLifetime)
    : tokenLifetime_(tokenLifetime), refreshLifetime_(refreshLifetime) {}

TokenPair TokenStore::Issue(const std::string& account) {
  const std::lock_guard lock(mutex_);
  DropExpiredLocked();
  return IssueLocked(account);
}

TokenPair TokenStore::IssueLocked(const std::string& account) {
  const Clock::time_point now = Clock::now();
  TokenPair pair{RandomHex32(), RandomHex32()};
  access_[pair.token] = Grant{account, now + tokenLifetime_, {}};
  // The refresh grant records its access token as partner, so Renew can revoke both.
  refresh_[pair.refreshToken] = Grant{account, now + refreshLifetime_, pair.token};
  return pair;
}

void TokenStore::DropExpiredLocked() {
  const Clock::time_point now = Clock::now();
  // Only Issue purges expired entries; the lookups merely skip them.
  std::erase_if(access_, [&](const auto& entry) { return entry.second.expiry <= now; });
  std::erase_if(refresh_, [&](const auto& entry) { return entry.second.expiry <= now; });
}

std::optional<std::string> TokenStore::AccountOf(const std::string& token) {
  const std::lock_guard lock(mutex_);
  const auto it = access_.find(token);
  if (it == access_.end() || it->second.expiry <= Clock::now()) {
    return std::nullopt;
  }
  return it->second.account;
}

std::optional<TokenPair> TokenStore::Renew(const std::string& refreshToken) {
  const std::lock_guard lock(mutex_);
  const auto it = refresh_.find(refreshToken);
  if (it == refresh_.end() || it->second.expiry <= Clock::now()) {
    return std::nullopt;
  }
  const std::string account = it->second.account;
  // The partner may already be gone through expiry or ExpireAccessTokens; erasing an absent key
  // does nothing.
  access_.erase(it->second.partner);
  refresh_.erase(it);
  return IssueLocked(account);
}

void TokenStore::SetLifetimes(std::optional<Seconds> tokenLifetime, std::optional<Seconds> refreshLifetime) {
  const std::lock_guard lock(mutex_);
  // An empty optional keeps the current lifetime.
  tokenLifetime_ = tokenLifetime.value_or(tokenLifetime_);
  refreshLifetime_ = refreshLifetime.value_or(refreshLifetime_);
}

TokenStore::Seconds TokenStore::TokenLifetime() {
  const std::lock_guard lock(mutex_);
  return tokenLifetime_;
}

void TokenStore::ExpireAccessTokens() {
  const std::lock_guard lock(mutex_);
  // Every access token is dropped at once, but refresh tokens stay, so Renew still succeeds.
  access_.clear();
}

void TokenStore::ExpireRefreshTokens() {
  const std::lock_guard lock(mutex_);
  refresh_.clear();
}

}  // namespace orvanta::devservice
