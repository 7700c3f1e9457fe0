/*
 * Maps request addresses to the packed pages and picks content types for them. Both prefixes are
 * matched without regard to case. The rest of the address becomes a path: the query and fragment
 * are dropped and %-escapes decoded. An empty path, or one holding a decoded NUL, is discarded.
 * Content types come from a fixed table keyed by the lower-cased extension of the last path
 * segment.
 */
#include "ui/pages_address.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace orvanta {
namespace {

constexpr std::string_view kAppPrefix = "this://app/";
constexpr std::string_view kResourcePrefix = "res:";
// A res: name whose decoded path has this many bytes or more is discarded.
constexpr std::size_t kResourceNameLimit = 260;

std::string Lower(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && Lower(text.substr(0, prefix.size())) == prefix;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

// Drops the query and fragment and decodes %-escapes (a malformed escape stays
// as written).
std::string PathOf(std::string_view text) {
  // When neither '?' nor '#' occurs, find_first_of returns npos and the whole text is kept.
  text = text.substr(0, text.find_first_of("?#"));
  std::string path;
  path.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both hex digits must lie inside the text: "a%41" gives "aA", while a trailing "%4" stays as
    // written.
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = HexValue(text[i + 1]);
      const int low = HexValue(text[i + 2]);
      if (high >= 0 && low >= 0) {
        // E.g. "%2F" gives '/', and "%00" gives a NUL byte, which ResolvePagesAddress then
        // discards.
        path.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    path.push_back(text[i]);
  }
  return path;
}

std::string_view SkipDoubleSlash(std::string_view text) {
  if (text.substr(0, 2) == "//") {
    text.remove_prefix(2);
  }
  return text;
}

std::string ExtensionOf(std::string_view path) {
  const auto slash = path.rfind('/');
  const auto dot = path.rfind('.');
  // A dot before the last slash belongs to a folder name, so "a.b/c" has no extension; "x." gives
  // an empty one.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
    return {};
  }
  return Lower(path.substr(dot + 1));
}

}  // namespace

PagesAddress ResolvePagesAddress(std::string_view address) {
  if (StartsWithNoCase(address, kAppPrefix)) {
    std::string path = PathOf(SkipDoubleSlash(address.substr(kAppPrefix.size())));
    if (path.empty() || path.find('\0') != std::string::npos) {
      return {PagesAddress::Target::Discarded, {}};
    }
    return {PagesAddress::Target::Packed, std::move(path)};
  }
  if (StartsWithNoCase(address, kResourcePrefix)) {
    std::string_view name = address.substr(kResourcePrefix.size());
    // A doubled prefix is accepted, so "res:res:main.html" resolves to "main.html".
    if (StartsWithNoCase(name, kResourcePrefix)) {
      name.remove_prefix(kResourcePrefix.size());
    }
    std::string path = PathOf(SkipDoubleSlash(name));
    if (path.empty() || path.size() >= kResourceNameLimit || path.find('\0') != std::string::npos) {
      return {PagesAddress::Target::Discarded, {}};
    }
    return {PagesAddress::Target::Packed, std::move(path)};
  }
  // Engine means the scheme is not handled here; the path is left empty.
  return {PagesAddress::Target::Engine, {}};
}

std::string MimeTypeOf(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 20> kTypes = {{
      {"html", "text/html; charset=utf-8"},
      {"htm", "text/html; charset=utf-8"},
      {"tis", "text/javascript; charset=utf-8"},
      {"js", "text/javascript; charset=utf-8"},
      {"mjs", "text/javascript; charset=utf-8"},
      {"css", "text/css; charset=utf-8"},
      {"json", "application/json"},
      {"txt", "text/plain; charset=utf-8"},
      {"svg", "image/svg+xml"},
      {"png", "image/png"},
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"gif", "image/gif"},
      {"webp", "image/webp"},
      {"ico", "image/x-icon"},
      {"bmp", "image/bmp"},
      {"woff", "font/woff"},
      {"woff2", "font/woff2"},
      {"ttf", "font/ttf"},
      {"otf", "font/otf"},
  }};
  // The lookup ignores case, so "Logo.PNG" gives "image/png"; no extension or an unknown one gives
  // "application/octet-stream".
  const std::string extension = ExtensionOf(path);
  for (const auto& [known, type] : kTypes) {
    if (known == extension) {
      return std::string(type);
    }
  }
  return "application/octet-stream";
}

std::string ResourceMimeTypeOf(std::string_view name) {
  const std::string extension = ExtensionOf(name);
  // A name with an extension outside the table still gets "application/octet-stream", not HTML.
  return extension.empty() ? std::string("text/html; charset=utf-8") : MimeTypeOf(name);
}

}  // namespace orvanta
