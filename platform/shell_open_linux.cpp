#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>

#include "platform/process.h"
#include "platform/shell_open.h"

namespace orvanta {
namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) {
    return false;
  }
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) {
      return false;
    }
  }
  return true;
}

bool IsWebAddress(std::string_view target) {
  const bool web = StartsWithNoCase(target, "http://") || StartsWithNoCase(target, "https://");
  // White space or control characters have no place in an address.
  const bool plain = std::none_of(target.begin(), target.end(),
                                  [](char c) { return std::iscntrl(static_cast<unsigned char>(c)) || c == ' '; });
  return web && plain;
}

bool IsFolder(std::string_view target) {
  std::error_code error;
  // The error_code overload turns a failed status check into false instead of an exception.
  return std::filesystem::is_directory(std::filesystem::path(target), error);
}

}  // namespace

bool MayShellOpen(std::string_view target) {
  // An embedded NUL would cut the string short once it is passed on as a C string, so such targets
  // are refused.
  if (target.empty() || target.find('\0') != std::string_view::npos) {
    return false;
  }
  return IsWebAddress(target) || IsFolder(target);
}

bool ShellOpen(std::string_view target) {
  if (!MayShellOpen(target)) {
    return false;
  }
  if (IsWebAddress(target)) {
    return StartProgramOnPath("xdg-open", {std::string(target)});
  }
  // An absolute folder path can never be taken for an option of the opener.
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::absolute(std::filesystem::path(target), error);
  return !error && StartProgramOnPath("xdg-open", {folder.string()});
}

bool ShellOpenWebAddress(std::string_view address) {
  return IsWebAddress(address) && StartProgramOnPath("xdg-open", {std::string(address)});
}

}  // namespace orvanta
