/*
 * Splits a stored name at either slash, walks its components in order, drops empty, "." and ".."
 * ones and a drive prefix on the first one, and joins the rest onto an empty relative path,
 * converting each when the name is flagged UTF-8.
 */
#include "install/entry_path.h"

#include <string>

#include "settings/text_conversion.h"

namespace orvanta {
namespace {

bool IsSeparator(char c) {
  return c == '/' || c == '\\';
}

bool IsAsciiLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

std::optional<std::filesystem::path> EntryRelativePath(std::string_view storedName, bool utf8Name) {
  if (storedName.find('\0') != std::string_view::npos) {
    return std::nullopt;
  }
  std::filesystem::path relative;
  bool first = true;
  std::size_t at = 0;
  while (at < storedName.size()) {
    std::size_t end = at;
    while (end < storedName.size() && !IsSeparator(storedName[end])) {
      ++end;
    }
    std::string_view component = storedName.substr(at, end - at);
    at = end + 1;
    if (component.empty()) {
      continue;
    }
    // Only the first non-empty component can lose a drive prefix: "C:/x" and "C:x" both give "x".
    if (first && component.size() >= 2 && component[1] == ':' && IsAsciiLetter(component[0])) {
      component.remove_prefix(2);
    }
    first = false;
    if (component.empty() || component == "." || component == "..") {
      continue;
    }
    std::string converted = utf8Name ? Utf8ToSystemCodePage(component) : std::string(component);
    // Checked again after conversion, so a component whose converted text is empty or a dot name
    // is dropped too.
    if (!converted.empty() && converted != "." && converted != "..") {
      relative /= converted;
    }
  }
  return relative;
}

}  // namespace orvanta
