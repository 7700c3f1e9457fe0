/*
 * Both replace functions pick the permission bits and hand a writer to ReplaceThroughTemporary. It
 * creates the temporary with mkostemp, lets the writer fill it, sets the mode, flushes and closes
 * it, renames it over the target and flushes the folder. Descriptor closes whatever an early
 * return leaves open.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_replace.h"

namespace orvanta {
namespace {

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) {
      close(fd_);
    }
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  [[nodiscard]] int get() const { return fd_; }
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return close(fd) == 0;
  }

 private:
  int fd_;
};

// write may store fewer bytes than asked, so each partial write moves the cursor on; EINTR is
// retried and any other error gives false.
bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

// Copies in 1 MiB (1 << 20 byte) chunks until read returns 0 at end of file; an interrupted read
// is retried, and any other failure gives false.
bool CopyAll(int from, int to) {
  std::vector<char> buffer(1U << 20U);
  for (;;) {
    const ssize_t got = read(from, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got < 0) {
      return false;
    }
    if (got == 0) {
      return true;
    }
    if (!WriteAll(to, buffer.data(), static_cast<std::size_t>(got))) {
      return false;
    }
  }
}

// Creates the temporary file beside the target, lets `fill` write it, then
// flushes it, renames it over the target and flushes the folder.
template <typename Fill>
bool ReplaceThroughTemporary(const std::filesystem::path& target, mode_t mode, Fill fill) {
  std::string temporary = target.string() + ".tmp-XXXXXX";
  Descriptor out(mkostemp(temporary.data(), O_CLOEXEC));
  if (out.get() < 0) {
    return false;
  }
  // The && chain stops at the first failing step. fchmod works on the descriptor because mkostemp
  // creates the file 0600. Close comes last, so its result also covers the flushed file.
  const bool written = fill(out.get()) && fchmod(out.get(), mode) == 0 && fsync(out.get()) == 0 && out.Close();
  if (!written || rename(temporary.c_str(), target.c_str()) != 0) {
    unlink(temporary.c_str());
    return false;
  }
  // A bare name such as "save.dat" has no parent, so the current folder is flushed; that flush is
  // best effort and cannot undo the rename.
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
  Descriptor directory(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directory.get() >= 0) {
    fsync(directory.get());
  }
  return true;
}

}  // namespace

bool ReplaceFileByCopy(const std::filesystem::path& source, const std::filesystem::path& target) {
  Descriptor in(open(source.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat info {};
  if (in.get() < 0 || fstat(in.get(), &info) != 0) {
    return false;
  }
  return ReplaceThroughTemporary(target, info.st_mode & 07777U, [&](int out) { return CopyAll(in.get(), out); });
}

bool ReplaceFileWithBytes(const std::filesystem::path& target, std::string_view bytes) {
  // An existing file keeps its permissions; a new one is the player's alone.
  struct stat info {};
  const mode_t mode = stat(target.c_str(), &info) == 0 ? (info.st_mode & 07777U) : 0600U;
  return ReplaceThroughTemporary(target, mode, [&](int out) { return WriteAll(out, bytes.data(), bytes.size()); });
}

}  // namespace orvanta
