/*
 * Reads the end record, checks that each earlier volume file exists and seeks the central
 * directory. Then, for each counted entry, it updates the reporter's text and progress, extracts
 * one entry and checks for a stop. ArchiveReader keeps the directory reader and the entry writer
 * together. Each ExtractNext call reads the next directory record, so entries are handled in
 * directory order. Any reading, naming or writing failure ends the whole extraction.
 */
#include "install/extract_archive.h"

#include <cstdint>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "install/entry_path.h"
#include "install/progress_text.h"
#include "install/split_volume_reader.h"
#include "install/zip_central_directory.h"
#include "install/zip_end_record.h"
#include "install/zip_entry_writer.h"

namespace orvanta {
namespace {

constexpr std::size_t kDirectoryBufferBytes = 65'536;
// The progress value of the last entry, the top of the 0 to 200 range the reporter takes.
constexpr int kFullProgress = 200;

// The open archive: the central directory read one record at a time, and the
// writer of the entries' data.
class ArchiveReader {
 public:
  ArchiveReader(const std::filesystem::path& archive, const ZipEndRecord& end)
      : directory_(archive, end.lastDisk, kDirectoryBufferBytes), writer_(archive, end.lastDisk) {}

  bool Open(const std::filesystem::path& archive, const ZipEndRecord& end) {
    // A missing volume fails the opening rather than the middle of the install.
    for (std::uint32_t disk = 0; disk < end.lastDisk; ++disk) {
      std::error_code error;
      if (!std::filesystem::is_regular_file(VolumePath(archive, disk, end.lastDisk), error)) {
        return false;
      }
    }
    return directory_.Seek(end.directoryDisk, end.directoryOffset);
  }

  bool ExtractNext(const std::filesystem::path& destination) noexcept {
    try {
      if (!ReadCentralEntry(directory_, entry_)) {
        return false;
      }
      const std::optional<std::filesystem::path> relative = EntryRelativePath(entry_.name, entry_.utf8Name);
      if (!relative) {
        return false;
      }
      const std::filesystem::path target = destination / *relative;
      if (entry_.directory) {
        return MakeFolder(target);
      }
      // A file entry whose relative path is empty would land on the destination itself, so it
      // fails; otherwise its parent folder is made before the data is written.
      return !relative->empty() && MakeFolder(target.parent_path()) && writer_.Write(entry_, target);
    } catch (const std::exception&) {
      return false;
    }
  }

 private:
  // Entries of one folder mostly come together; the last folder made is remembered.
  bool MakeFolder(const std::filesystem::path& folder) {
    if (folder == lastFolder_) {
      return true;
    }
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // create_directories reports no error when the folder already exists, so is_directory confirms
    // a folder really stands there and not a file.
    if (error || !std::filesystem::is_directory(folder, error)) {
      return false;
    }
    // Remembered only after success, so a failed folder is tried again by the next entry.
    lastFolder_ = folder;
    return true;
  }

  SplitVolumeReader directory_;
  ZipEntryWriter writer_;
  ZipEntry entry_;
  std::filesystem::path lastFolder_;
};

std::optional<ZipEndRecord> OpenEndRecord(const std::filesystem::path& archive) noexcept {
  try {
    return ReadZipEndRecord(archive);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::string EntryText(const std::string& format, std::uint64_t number, std::uint64_t count) {
  // A text whose placeholders do not fit is shown as it is.
  return FillPlaceholders(format, {std::to_string(number), std::to_string(count)}).value_or(format);
}

}  // namespace

int ExtractArchive(const std::filesystem::path& archive, const std::filesystem::path& destination,
                   ExtractionReporter& reporter) {
  const std::optional<ZipEndRecord> end = OpenEndRecord(archive);
  if (!end) {
    return kExtractFailed;
  }
  // The reader is built inside the try because its constructor allocates the directory buffer.
  std::optional<ArchiveReader> reader;
  try {
    reader.emplace(archive, *end);
    if (!reader->Open(archive, *end)) {
      return kExtractFailed;
    }
  } catch (const std::exception&) {
    return kExtractFailed;
  }
  const std::string format = reporter.EntryTextFormat();
  const std::uint64_t count = end->entryCount;
  for (std::uint64_t i = 0; i < count; ++i) {
    // The entry number shown is 1-based, and progress grows with it: with 4 entries, the first
    // gives 1 * 200 / 4 = 50 and the last gives 200. With 0 entries the loop never runs.
    reporter.SetEntryProgress(EntryText(format, i + 1, count), static_cast<int>((i + 1) * kFullProgress / count));
    if (i % 10 == 0 || i + 1 >= count) {
      reporter.Refresh();
    }
    if (!reader->ExtractNext(destination)) {
      return kExtractFailed;
    }
    // The stop is checked only after an entry has been fully extracted.
    if (reporter.StopRequested()) {
      return kExtractStopped;
    }
  }
  return kExtractDone;
}

}  // namespace orvanta
