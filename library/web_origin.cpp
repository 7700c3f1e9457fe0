/*
 * Reduces a web address to its origin text. It splits off the scheme, cuts the authority at the
 * first path, query, fragment or backslash character, and drops any user information up to the
 * last '@'. The host and port are then normalized: the host is lowered, leading zeros are trimmed
 * from the port, and the scheme's default port is left out.
 */
#include "library/web_origin.h"

#include <algorithm>
#include <cctype>

namespace orvanta {
namespace {

std::string Lower(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

bool IsSchemeText(std::string_view scheme) {
  if (scheme.empty() || std::isalpha(static_cast<unsigned char>(scheme.front())) == 0) {
    return false;
  }
  return std::all_of(scheme.begin(), scheme.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '+' || c == '-' || c == '.';
  });
}

std::string_view DefaultPortOf(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") {
    return "80";
  }
  if (scheme == "https" || scheme == "wss") {
    return "443";
  }
  if (scheme == "ftp") {
    return "21";
  }
  return {};
}

}  // namespace

std::string OriginOf(std::string_view address) {
  const auto separator = address.find("://");
  if (separator == std::string_view::npos || !IsSchemeText(address.substr(0, separator))) {
    return {};
  }
  const std::string scheme = Lower(address.substr(0, separator));
  std::string_view authority = address.substr(separator + 3);
  authority = authority.substr(0, authority.find_first_of("/?#\\"));
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
    authority.remove_prefix(at + 1);
  }
  std::string_view host = authority;
  std::string_view port;
  const auto bracket = authority.rfind(']');
  const auto colon = authority.rfind(':');
  // A colon counts as a port separator only after any closing bracket, so "[::1]" stays whole,
  // while "[::1]:8080" splits into host [::1] and port 8080.
  if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
  }
  if (host.empty()) {
    return {};
  }
  // Example: port "0443" becomes "443", which is then dropped for https; a port of "0" stays as it
  // is.
  while (port.size() > 1 && port.front() == '0') {
    port.remove_prefix(1);
  }
  std::string origin = scheme + "://" + Lower(host);
  if (!port.empty() && port != DefaultPortOf(scheme)) {
    origin += ':';
    origin += port;
  }
  return origin;
}

}  // namespace orvanta
