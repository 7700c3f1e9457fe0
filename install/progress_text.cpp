/*
 * Formats byte counts and fills language texts, turning Boost.Format's errors into an empty
 * result.
 */
#include "install/progress_text.h"

#include <boost/format.hpp>

namespace orvanta {

std::string FormatSize(std::uint64_t bytes) {
  constexpr std::uint64_t kKilo = 1024;
  constexpr std::uint64_t kMega = kKilo * 1024;
  constexpr std::uint64_t kGiga = kMega * 1024;
  if (bytes >= kGiga) {
    // The largest unit reached is used and the remainder dropped: 1536 bytes gives "1KB".
    return std::to_string(bytes / kGiga) + "GB";
  }
  if (bytes >= kMega) {
    return std::to_string(bytes / kMega) + "MB";
  }
  if (bytes >= kKilo) {
    return std::to_string(bytes / kKilo) + "KB";
  }
  return std::to_string(bytes) + "B";
}

std::optional<std::string> FillPlaceholders(std::string_view format, const std::vector<std::string>& args) {
  try {
    boost::format filler{std::string(format)};
    for (const std::string& arg : args) {
      // Too many arguments throw here and too few throw in str(); both are format_error, caught
      // below.
      filler % arg;
    }
    return filler.str();
  } catch (const boost::io::format_error&) {
    return std::nullopt;
  }
}

}  // namespace orvanta
