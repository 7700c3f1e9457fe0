/*
 * Finds where a ZIP archive's central directory starts and how many entries it has, reading only
 * the last volume's tail. ReadAt pulls in up to the last 65,577 bytes. FindEndRecord scans those
 * bytes backward for the end record, whose 16- and 32-bit fields are then decoded. When a ZIP64
 * locator sits directly before that record, ReadZip64EndRecord follows it through a
 * SplitVolumeReader, possibly onto another volume, and its wider values replace the narrow ones. A
 * directory disk past the last disk rejects the whole result.
 */
#include "install/zip_end_record.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <vector>

#include "install/split_volume_reader.h"
#include "install/zip_format.h"

namespace orvanta {
namespace {

// Owns one descriptor opened read-only. fd_ stays negative when open failed, and only a valid one
// is closed. Copying is deleted so the descriptor is closed exactly once.
class ReadOnlyFile {
 public:
  explicit ReadOnlyFile(const std::filesystem::path& path) : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~ReadOnlyFile() {
    if (fd_ >= 0) {
      close(fd_);
    }
  }
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
  [[nodiscard]] int get() const { return fd_; }

 private:
  int fd_;
};

// Fills exactly size bytes from offset, looping because pread may return fewer. EINTR is retried.
// An error, or zero bytes (end of file reached early), fails the whole read.
bool ReadAt(int fd, std::uint64_t offset, unsigned char* out, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got = pread(fd, out + done, size - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0) {
      return false;
    }
    done += static_cast<std::size_t>(got);
  }
  return true;
}

// The end record is found from the back: the last signature whose comment length
// reaches exactly to the end of the file, or failing that the last signature.
std::optional<std::size_t> FindEndRecord(const std::vector<unsigned char>& tail) {
  if (tail.size() < zip::kEndRecordBytes) {
    return std::nullopt;
  }
  std::optional<std::size_t> fallback;
  // Starts at the last position where a whole 22-byte record still fits and counts down. Because
  // `at-- > 0` tests before decrementing, position 0 is checked and the unsigned index never
  // wraps. Example: a 22-byte tail starts at 1, and the body runs once with at = 0.
  for (std::size_t at = tail.size() - zip::kEndRecordBytes + 1; at-- > 0;) {
    if (zip::Le32(&tail[at]) != zip::kEndRecordSignature) {
      continue;
    }
    // Offset 20 holds the comment length. Example: a record at 100 with a 10-byte comment in a
    // 132-byte tail gives 100 + 22 + 10 = 132 and is taken. Otherwise the first hit seen from the
    // back, which is the last signature, becomes the fallback.
    if (at + zip::kEndRecordBytes + zip::Le16(&tail[at + 20]) == tail.size()) {
      return at;
    }
    if (!fallback) {
      fallback = at;
    }
  }
  return fallback;
}

// Locator layout: the disk holding the ZIP64 record at 4, that record's offset at 8, and the total
// disk count at 16.
bool ReadZip64EndRecord(const std::filesystem::path& archive, const unsigned char* locator, ZipEndRecord& end) {
  const std::uint32_t recordDisk = zip::Le32(locator + 4);
  const std::uint64_t recordOffset = zip::Le64(locator + 8);
  const std::uint32_t diskCount = zip::Le32(locator + 16);
  // A zero count is refused first, since diskCount - 1 would wrap to the largest value.
  if (diskCount == 0 || recordDisk >= diskCount) {
    return false;
  }
  // The last disk index comes from the locator's count, and the buffer size is just the record's
  // 56 fixed bytes.
  SplitVolumeReader reader(archive, diskCount - 1U, zip::kZip64EndRecordBytes);
  std::array<unsigned char, zip::kZip64EndRecordBytes> record{};
  if (!reader.Seek(recordDisk, recordOffset) || !reader.Read(record) ||
      zip::Le32(record.data()) != zip::kZip64EndRecordSignature) {
    return false;
  }
  end.lastDisk = zip::Le32(&record[16]);
  end.directoryDisk = zip::Le32(&record[20]);
  end.entryCount = zip::Le64(&record[32]);
  end.directoryOffset = zip::Le64(&record[48]);
  // The fields are written before this check, but a false result makes the caller drop the record.
  // It holds only when the record's last disk agrees with the locator's disk count.
  return end.lastDisk == diskCount - 1U;
}

}  // namespace

std::optional<ZipEndRecord> ReadZipEndRecord(const std::filesystem::path& archive) {
  const ReadOnlyFile file(archive);
  struct stat info {};
  // Only a regular file is read; a directory or device yields no value.
  if (file.get() < 0 || fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return std::nullopt;
  }
  const auto fileSize = static_cast<std::uint64_t>(info.st_size);
  // At most 20 + 22 + 65,535 bytes, and less for a shorter file, so fileSize - tailSize never
  // underflows.
  const std::uint64_t tailSize =
      std::min<std::uint64_t>(fileSize, zip::kZip64LocatorBytes + zip::kEndRecordBytes + zip::kMaxCommentBytes);
  std::vector<unsigned char> tail(static_cast<std::size_t>(tailSize));
  if (!ReadAt(file.get(), fileSize - tailSize, tail.data(), tail.size())) {
    return std::nullopt;
  }
  const std::optional<std::size_t> at = FindEndRecord(tail);
  if (!at) {
    return std::nullopt;
  }
  const unsigned char* record = &tail[*at];
  ZipEndRecord end;
  // Plain end record offsets: 4 this disk, 6 directory disk, 10 total entries, 16 directory
  // offset.
  end.lastDisk = zip::Le16(record + 4);
  end.directoryDisk = zip::Le16(record + 6);
  end.entryCount = zip::Le16(record + 10);
  end.directoryOffset = zip::Le32(record + 16);
  // The `*at >= 20` test keeps the locator read inside the tail buffer.
  if (*at >= zip::kZip64LocatorBytes && zip::Le32(record - zip::kZip64LocatorBytes) == zip::kZip64LocatorSignature) {
    if (!ReadZip64EndRecord(archive, record - zip::kZip64LocatorBytes, end)) {
      return std::nullopt;
    }
  }
  if (end.directoryDisk > end.lastDisk) {
    return std::nullopt;
  }
  return end;
}

}  // namespace orvanta
