#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "tools/devservice/reply.h"

namespace orvanta::devservice {

// A Range header as this server answers it. Only one range "bytes=a-b",
// "bytes=a-" or "bytes=-n" is honoured; several ranges or a header it cannot
// read are ignored, which HTTP allows, and the whole file is sent.
struct RangeRequest {
  enum class Kind { kWhole, kSlice, kUnsatisfiable };
  Kind kind = Kind::kWhole;
  std::uint64_t first = 0;
  std::uint64_t last = 0;
};

RangeRequest ParseRange(std::string_view header, std::uint64_t size);

// The first byte a Range header asks for ("bytes=N-..."), for matching faults.
std::optional<std::uint64_t> RangeStart(std::string_view header);

// The regular file under root that an address path names; nothing for a path
// that leaves root or names no file. A folder stands for its "index.html".
std::optional<std::filesystem::path> ResolveStaticFile(const std::filesystem::path& root, const std::string& urlPath);

// The answer for a file: 200 with the whole file, 206 with Content-Range for a
// satisfiable range, 416 for a range past the end. ignoreRange sends the whole
// file whatever the Range header says.
Reply FileReply(const std::filesystem::path& file, std::string_view rangeHeader, bool ignoreRange);

}  // namespace orvanta::devservice
