#include "platform/update_copy.h"

namespace orvanta {
namespace {

// Replaces the last occurrence of `from` (the end of the text when `from` is
// empty); a text without it is returned unchanged.
std::string ReplaceLast(std::string_view text, std::string_view from, std::string_view to) {
  const std::size_t at = from.empty() ? text.size() : text.rfind(from);
  if (at == std::string_view::npos) {
    return std::string(text);
  }
  std::string result(text.substr(0, at));
  result.append(to);
  result.append(text.substr(at + from.size()));
  return result;
}

}  // namespace

std::string UpdateCopyOf(std::string_view exePath, std::string_view suffix) {
  return ReplaceLast(exePath, suffix, kUpdateCopyMark);
}

std::string RealExecutableOf(std::string_view copyPath, std::string_view suffix) {
  return ReplaceLast(copyPath, kUpdateCopyMark, suffix);
}

bool IsUpdateCopy(std::string_view path) {
  return path.find(kUpdateCopyMark) != std::string_view::npos;
}

}  // namespace orvanta
