// The archive reader of an install: end records, the central directory, local
// headers and the entries' data, over one or two volumes. The first two bytes
// (little-endian) say where the archive bytes after them are split: 0, or a
// split at or past their end, gives one ".zip" volume; any other value puts that
// many bytes into "game.z01" and the rest into "game.zip".
#include <span>
#include <string>

#include "fuzz/scratch_folder.h"
#include "install/extract_archive.h"

namespace {

class QuietReporter : public orvanta::ExtractionReporter {
 public:
  std::string EntryTextFormat() override { return "%s / %s"; }
  void SetEntryProgress(std::string /*text*/, int /*value*/) override {}
  void Refresh() override {}
  bool StopRequested() override { return false; }
};

constexpr std::size_t kSplitBytes = 2;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kSplitBytes) {
    return 0;
  }
  const std::size_t split = static_cast<std::size_t>(data[0]) | (static_cast<std::size_t>(data[1]) << 8U);
  const std::span<const std::uint8_t> archive(data + kSplitBytes, size - kSplitBytes);
  const std::filesystem::path& folder = orvanta::fuzz::FreshScratchFolder();
  const std::filesystem::path last = folder / "game.zip";
  if (split == 0 || split >= archive.size()) {
    orvanta::fuzz::WriteInputFile(last, archive);
  } else {
    orvanta::fuzz::WriteInputFile(folder / "game.z01", archive.first(split));
    orvanta::fuzz::WriteInputFile(last, archive.subspan(split));
  }
  QuietReporter reporter;
  orvanta::ExtractArchive(last, folder / "game", reporter);
  return 0;
}
