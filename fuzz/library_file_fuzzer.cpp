// The library file, mygamelist.json, as a login reads it.
#include <cstdlib>
#include <iostream>
#include <map>
#include <span>

#include "fuzz/scratch_folder.h"
#include "settings/library_file.h"

namespace {

// A library that was read must come back the same after a save, or the next
// login would lose or change installed games.
void CheckSaveReadsBack(const std::filesystem::path& folder, const orvanta::LibraryFileContent& content) {
  if (content.state != orvanta::LibraryFileContent::State::Read) {
    return;
  }
  std::map<std::int32_t, std::string> library;
  for (const auto& [id, path] : content.entries) {
    library.emplace(id, path);
  }
  const std::filesystem::path saved = folder / "saved.json";
  if (!orvanta::WriteLibraryFile(saved, library)) {
    std::abort();
  }
  const orvanta::LibraryFileContent again = orvanta::ReadLibraryFile(saved);
  const std::map<std::int32_t, std::string> reread(again.entries.begin(), again.entries.end());
  if (again.state != orvanta::LibraryFileContent::State::Read || reread != library) {
    std::cerr << "library read back differs from the one saved\n";
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::filesystem::path& folder = orvanta::fuzz::FreshScratchFolder();
  const std::filesystem::path file = folder / orvanta::kLibraryFile;
  orvanta::fuzz::WriteInputFile(file, std::span<const std::uint8_t>(data, size));
  CheckSaveReadsBack(folder, orvanta::ReadLibraryFile(file));
  return 0;
}
