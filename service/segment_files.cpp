#include "service/segment_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>
#include <system_error>

namespace orvanta {
namespace {

// The most one copy_file_range call is asked to move; the kernel may move less.
constexpr std::size_t kKernelCopyBytes = std::size_t{1} << 30U;

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) {
      ::close(fd_);
    }
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  void Reset(int fd) {
    if (fd_ >= 0) {
      ::close(fd_);
    }
    fd_ = fd;
  }

  [[nodiscard]] bool IsOpen() const { return fd_ >= 0; }
  [[nodiscard]] int Get() const { return fd_; }

  // Closes now and reports whether the last writes reached the file.
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

bool WriteAll(int out, const char* data, std::size_t length) {
  while (length > 0) {
    const ssize_t written = ::write(out, data, length);
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    data += written;
    length -= static_cast<std::size_t>(written);
  }
  return true;
}

// Copies from the current offset of `in` to its end through the merge buffer,
// which is made on first use.
bool BufferedCopy(int in, int out, std::unique_ptr<char[]>& buffer) {
  if (!buffer) {
    buffer = std::make_unique<char[]>(kMergeBufferBytes);
  }
  for (;;) {
    const ssize_t got = ::read(in, buffer.get(), kMergeBufferBytes);
    if (got == 0) {
      return true;
    }
    if (got < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    if (!WriteAll(out, buffer.get(), static_cast<std::size_t>(got))) {
      return false;
    }
  }
}

// Lets the kernel copy the file without passing it through this process; where
// it cannot (another file system, an old kernel), the buffered copy goes on from
// where the kernel stopped.
bool CopyToEnd(int in, int out, std::unique_ptr<char[]>& buffer) {
  for (;;) {
    const ssize_t copied = ::copy_file_range(in, nullptr, out, nullptr, kKernelCopyBytes, 0);
    if (copied == 0) {
      return true;
    }
    if (copied < 0) {
      if (errno == EINTR) {
        continue;
      }
      return BufferedCopy(in, out, buffer);
    }
  }
}

}  // namespace

std::filesystem::path SegmentPath(const std::filesystem::path& target, int k) {
  std::filesystem::path path = target;
  path += ".part" + std::to_string(k);
  return path;
}

// Segment 0 becomes the target by renaming, which moves no data; the rest are
// appended after it. Where the rename fails, the target is made afresh and
// segment 0 copied like the others.
bool MergeSegments(const std::filesystem::path& target, int segmentCount) {
  int first = 0;
  FileDescriptor out(-1);
  if (segmentCount > 0 && ::rename(SegmentPath(target, 0).c_str(), target.c_str()) == 0) {
    first = 1;
    out.Reset(::open(target.c_str(), O_WRONLY | O_CLOEXEC));
    if (out.IsOpen() && ::lseek(out.Get(), 0, SEEK_END) < 0) {
      return false;
    }
  } else {
    out.Reset(::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  }
  if (!out.IsOpen()) {
    return false;
  }
  std::unique_ptr<char[]> buffer;
  for (int k = first; k < segmentCount; ++k) {
    const std::filesystem::path segment = SegmentPath(target, k);
    FileDescriptor in(::open(segment.c_str(), O_RDONLY | O_CLOEXEC));
    if (!in.IsOpen() || !CopyToEnd(in.Get(), out.Get(), buffer)) {
      return false;
    }
    in.Close();
    std::error_code ignored;
    std::filesystem::remove(segment, ignored);
  }
  return out.Close();
}

}  // namespace orvanta
