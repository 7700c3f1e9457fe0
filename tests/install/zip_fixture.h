#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orvanta::test {

// An entry for MakeZip. The overrides write values into both the local and the
// central header that do not match the data, as a damaged or hostile archive would.
struct FixtureEntry {
  std::string name;
  std::string data;
  bool deflate = false;
  std::uint16_t flags = 0;
  std::uint32_t unixMode = 0;  // nonzero: made on Unix with this mode
  bool zip64Extra = false;     // sizes and offset only in a ZIP64 extra field
  std::optional<std::uint32_t> crc = std::nullopt;
  std::optional<std::uint64_t> declaredSize = std::nullopt;
  std::optional<std::uint64_t> declaredCompressedSize = std::nullopt;
  std::optional<std::uint16_t> method = std::nullopt;
};

// A one-volume ZIP archive of the entries, for names and damage that zip itself
// will not write. More than 65,535 entries get a ZIP64 end record.
std::string MakeZip(const std::vector<FixtureEntry>& entries);

// Every folder, file and link below `root` by relative path: a file with its
// contents, a folder as "<folder>", a link as "<link>". `leaveOut` and what is
// below it are left out.
std::map<std::string, std::string> SnapshotTree(const std::filesystem::path& root,
                                                const std::filesystem::path& leaveOut = {});

}  // namespace orvanta::test
