/*
 * Computes MD5 digests through OpenSSL's EVP interface and writes them as upper-case hex.
 * NewMd5Context and FinishHex bracket each digest, and the unique_ptr deleter frees the context on
 * every return. Md5Hex feeds a string at once, while Md5HexOfFile streams a file through ReadBlock
 * into the same context. Every failure yields empty text.
 */
#include "service/md5.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <memory>
#include <vector>

namespace orvanta {
namespace {

struct DigestContextDeleter {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using DigestContext = std::unique_ptr<EVP_MD_CTX, DigestContextDeleter>;

std::string ToUpperHex(const unsigned char* bytes, unsigned int count) {
  static constexpr std::string_view kDigits = "0123456789ABCDEF";
  std::string text;
  // Each byte gives two digits, high four bits first: 0x3F gives "3F". MD5's 16 bytes give 32
  // digits.
  text.reserve(count * 2U);
  for (unsigned int i = 0; i < count; ++i) {
    text.push_back(kDigits[bytes[i] >> 4U]);
    text.push_back(kDigits[bytes[i] & 0x0FU]);
  }
  return text;
}

DigestContext NewMd5Context() {
  DigestContext context(EVP_MD_CTX_new());
  // A failed initialisation drops the context, so callers need only test for null.
  if (context && EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr) != 1) {
    context.reset();
  }
  return context;
}

std::string FinishHex(EVP_MD_CTX* context) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(context, digest.data(), &length) != 1) {
    return {};
  }
  return ToUpperHex(digest.data(), length);
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) {
      close(fd_);
    }
  }
  // Copying is deleted so that only one owner ever closes the descriptor.
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  [[nodiscard]] int get() const { return fd_; }

 private:
  int fd_;
};

// Reads up to `size` bytes, retrying short reads, so that every block but the
// last is full as the block size promises. Returns -1 on a read error.
ssize_t ReadBlock(int fd, unsigned char* buffer, std::size_t size) {
  std::size_t filled = 0;
  while (filled < size) {
    const ssize_t got = read(fd, buffer + filled, size - filled);
    // End of file returns the partial count. The next call then gives 0, which ends the caller's
    // loop.
    if (got == 0) {
      break;
    }
    if (got < 0) {
      if (errno == EINTR) {
        continue;
      }
      return -1;
    }
    filled += static_cast<std::size_t>(got);
  }
  return static_cast<ssize_t>(filled);
}

}  // namespace

std::string Md5Hex(std::string_view text) {
  if (text.empty()) {
    return {};
  }
  DigestContext context = NewMd5Context();
  if (!context || EVP_DigestUpdate(context.get(), text.data(), text.size()) != 1) {
    return {};
  }
  return FinishHex(context.get());
}

std::string Md5HexOfFile(const std::filesystem::path& path) {
  const FileDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) {
    return {};
  }
  // The result is ignored, since this only hints that the file is read front to back.
  posix_fadvise(file.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
  DigestContext context = NewMd5Context();
  if (!context) {
    return {};
  }
  std::vector<unsigned char> block(kMd5FileBlockBytes);
  for (;;) {
    const ssize_t got = ReadBlock(file.get(), block.data(), block.size());
    if (got < 0) {
      return {};
    }
    // An empty file reaches FinishHex with no update and gives the digest of nothing, unlike
    // Md5Hex on empty text.
    if (got == 0) {
      break;
    }
    if (EVP_DigestUpdate(context.get(), block.data(), static_cast<std::size_t>(got)) != 1) {
      return {};
    }
  }
  return FinishHex(context.get());
}

}  // namespace orvanta
