#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace orvanta {

// The MD5 text used everywhere: 32 upper-case hexadecimal digits. An empty input
// gives an empty text, not the digest of nothing.
std::string Md5Hex(std::string_view text);

// MD5 text of a file's contents, read in blocks of kMd5FileBlockBytes so that
// volumes of several gigabytes are checked in constant memory. A file that cannot
// be opened or read gives an empty text, which never equals a digest.
std::string Md5HexOfFile(const std::filesystem::path& path);

inline constexpr std::size_t kMd5FileBlockBytes = 4'096'000;

}  // namespace orvanta
