/*
 * Decides whether a URL may be fetched from: the whole address is lowercased, so scheme and host
 * compare without regard to case, https is accepted outright, and http only when the host taken
 * out by HostOf passes IsLoopbackHost; any other scheme is refused.
 */
#include "startup/trusted_transport.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace orvanta {

namespace {

std::string Lower(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

// The host of an http address, without user information or port.
std::string HostOf(std::string_view rest) {
  const std::size_t end = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, end);
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
    authority.remove_prefix(at + 1);
  }
  if (!authority.empty() && authority.front() == '[') {
    // A bracketed IPv6 host is kept with its brackets; without a closing ']' the result is empty.
    return std::string(authority.substr(0, authority.find(']') + 1));
  }
  return std::string(authority.substr(0, authority.find(':')));
}

bool IsLoopbackHost(const std::string& host) {
  if (host == "localhost" || host == "[::1]") {
    return true;
  }
  // 127.0.0.0/8 written as a dotted quad.
  if (host.rfind("127.", 0) != 0) {
    return false;
  }
  int dots = 0;
  for (const char c : host) {
    if (c == '.') {
      ++dots;
    } else if (std::isdigit(static_cast<unsigned char>(c)) == 0) {
      return false;
    }
  }
  return dots == 3;
}

}  // namespace

bool IsTrustedTransport(std::string_view url) {
  const std::string lower = Lower(url);
  if (lower.rfind("https://", 0) == 0) {
    return true;
  }
  if (lower.rfind("http://", 0) == 0) {
    return IsLoopbackHost(HostOf(std::string_view(lower).substr(7)));
  }
  return false;
}

}  // namespace orvanta
