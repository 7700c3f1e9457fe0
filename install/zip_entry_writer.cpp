/*
 * Extracts one entry's data to a file. Write checks the method and encryption, then SeekToData
 * reads the local header through the shared SplitVolumeReader and skips past its name and extra
 * field. CopyStored or Inflate then streams the data to the descriptor while keeping a running
 * CRC-32. One raw-inflate stream is set up in the constructor and reset for each entry, and
 * output_ is the gather buffer Inflate reuses between writes. The target is unlinked unless
 * copying, closing and the CRC check all succeed.
 */
#include "install/zip_entry_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <limits>
#include <span>

#include "install/zip_format.h"

namespace orvanta {
namespace {

// Compressed data is read in blocks of this size; inflated data is gathered in
// blocks of kWriteBufferBytes before each write.
constexpr std::size_t kReadBufferBytes = 1U << 20U;
constexpr std::size_t kWriteBufferBytes = 1'500'000;
// A negative window size makes zlib inflate raw deflate data with no zlib or gzip header, as ZIP
// stores it.
constexpr int kRawDeflateWindowBits = -15;

// Writes the whole span, looping on short writes. EINTR is retried, and an error or a zero-byte
// write fails.
bool WriteAll(int fd, std::span<const unsigned char> bytes) {
  while (!bytes.empty()) {
    const ssize_t done = write(fd, bytes.data(), bytes.size());
    if (done < 0 && errno == EINTR) {
      continue;
    }
    if (done <= 0) {
      return false;
    }
    bytes = bytes.subspan(static_cast<std::size_t>(done));
  }
  return true;
}

std::uint32_t UpdateCrc(std::uint32_t crc, std::span<const unsigned char> bytes) {
  // zlib takes lengths as uInt; blocks here are far below that, but stay exact.
  while (!bytes.empty()) {
    // Each crc32 call is clamped to what uInt can hold, and the span advances by that much.
    const std::size_t part = std::min<std::size_t>(bytes.size(), std::numeric_limits<uInt>::max());
    crc = static_cast<std::uint32_t>(crc32(crc, bytes.data(), static_cast<uInt>(part)));
    bytes = bytes.subspan(part);
  }
  return crc;
}

}  // namespace

ZipEntryWriter::ZipEntryWriter(const std::filesystem::path& archive, std::uint32_t lastDisk)
    : reader_(archive, lastDisk, kReadBufferBytes), output_(kWriteBufferBytes) {
  // If setup fails, streamReady_ stays false: Inflate then refuses every entry and the destructor
  // skips inflateEnd.
  streamReady_ = inflateInit2(&stream_, kRawDeflateWindowBits) == Z_OK;
}

ZipEntryWriter::~ZipEntryWriter() {
  if (streamReady_) {
    inflateEnd(&stream_);
  }
}

bool ZipEntryWriter::SeekToData(const ZipEntry& entry) {
  std::array<unsigned char, zip::kLocalHeaderBytes> header{};
  if (!reader_.Seek(entry.disk, entry.localHeaderOffset) || !reader_.Read(header) ||
      zip::Le32(header.data()) != zip::kLocalHeaderSignature) {
    return false;
  }
  // Flags sit at offset 6 of the local header. Bits 0 and 6 are checked here as well,
  // independently of the central record's flag.
  const std::uint16_t flags = zip::Le16(&header[6]);
  if ((flags & (zip::kFlagEncrypted | zip::kFlagStrongEncryption)) != 0) {
    return false;
  }
  // Name length is at 26 and extra length at 28, both taken from the local header because they may
  // differ from the central record. They are widened before adding.
  return reader_.Skip(static_cast<std::uint64_t>(zip::Le16(&header[26])) + zip::Le16(&header[28]));
}

bool ZipEntryWriter::CopyStored(const ZipEntry& entry, int fd, std::uint32_t& crc) {
  // Stored data must have equal compressed and uncompressed sizes, or the entry fails.
  if (entry.compressedSize != entry.size) {
    return false;
  }
  std::uint64_t left = entry.size;
  while (left > 0) {
    const std::span<const unsigned char> bytes =
        reader_.Next(static_cast<std::size_t>(std::min<std::uint64_t>(left, kReadBufferBytes)));
    if (bytes.empty() || !WriteAll(fd, bytes)) {
      return false;
    }
    crc = UpdateCrc(crc, bytes);
    left -= bytes.size();
  }
  return true;
}

bool ZipEntryWriter::Inflate(const ZipEntry& entry, int fd, std::uint32_t& crc) {
  // The reset clears state left from the previous entry.
  if (!streamReady_ || inflateReset(&stream_) != Z_OK) {
    return false;
  }
  std::uint64_t inputLeft = entry.compressedSize;
  std::uint64_t produced = 0;
  std::size_t gathered = 0;
  // Zeroing avail_in makes the first iteration load input.
  stream_.avail_in = 0;
  for (;;) {
    if (stream_.avail_in == 0 && inputLeft > 0) {
      const std::span<const unsigned char> bytes =
          reader_.Next(static_cast<std::size_t>(std::min<std::uint64_t>(inputLeft, kReadBufferBytes)));
      if (bytes.empty()) {
        return false;
      }
      stream_.next_in = const_cast<Bytef*>(bytes.data());  // NOLINT(cppcoreguidelines-pro-type-const-cast)
      stream_.avail_in = static_cast<uInt>(bytes.size());
      inputLeft -= bytes.size();
    }
    // Room for one byte more than declared is enough to see data that is too long.
    const std::size_t room =
        static_cast<std::size_t>(std::min<std::uint64_t>(output_.size() - gathered, entry.size - produced + 1));
    stream_.next_out = output_.data() + gathered;
    stream_.avail_out = static_cast<uInt>(room);
    const int status = inflate(&stream_, Z_NO_FLUSH);
    const std::size_t got = room - stream_.avail_out;
    const std::span<const unsigned char> fresh(output_.data() + gathered, got);
    // The CRC covers each fresh piece before it is written out.
    crc = UpdateCrc(crc, fresh);
    gathered += got;
    produced += got;
    if (produced > entry.size) {
      return false;
    }
    const bool finished = status == Z_STREAM_END;
    // Flushes when the buffer is full, or at stream end when bytes are pending.
    if (gathered == output_.size() || (finished && gathered > 0)) {
      if (!WriteAll(fd, {output_.data(), gathered})) {
        return false;
      }
      gathered = 0;
    }
    if (finished) {
      // Success needs all compressed input consumed, nothing left over, and exactly the declared
      // size produced.
      return stream_.avail_in == 0 && inputLeft == 0 && produced == entry.size;
    }
    // Any status other than Z_OK fails. Z_OK with no output, no buffered input and nothing left to
    // read means the stream ended without its end marker.
    if (status != Z_OK || (got == 0 && stream_.avail_in == 0 && inputLeft == 0)) {
      return false;
    }
  }
}

bool ZipEntryWriter::Write(const ZipEntry& entry, const std::filesystem::path& target) {
  if (entry.encrypted || (entry.method != zip::kMethodStored && entry.method != zip::kMethodDeflated) ||
      !SeekToData(entry)) {
    return false;
  }
  // These modes pass through the process umask in open.
  const mode_t mode = entry.executable ? 0777 : 0666;
  // O_TRUNC empties an existing target before writing.
  const int fd = open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) {
    return false;
  }
  std::uint32_t crc = 0;
  const bool copied = entry.method == zip::kMethodStored ? CopyStored(entry, fd, crc) : Inflate(entry, fd, crc);
  // The close result counts, since a write error can first be reported there.
  const bool closed = close(fd) == 0;
  if (copied && closed && crc == entry.crc) {
    return true;
  }
  // Reached on copy, close or CRC failure, so no partial or wrong file remains.
  unlink(target.c_str());
  return false;
}

}  // namespace orvanta
