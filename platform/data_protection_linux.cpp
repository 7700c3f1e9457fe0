/*
 * Seals and opens small secrets with libsodium's secretbox under a per-user key file.
 * LoadOrCreateKey initializes libsodium and reads the key if the file exists with the right owner
 * and mode; otherwise it creates the file exclusively. ProtectData puts a random nonce in front of
 * the ciphertext and Base64-encodes both, and UnprotectData reverses each step. Both functions
 * wipe their copy of the key right after the cipher call.
 */
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/data_protection.h"

namespace orvanta {
namespace {

using Key = std::array<unsigned char, crypto_secretbox_KEYBYTES>;

std::filesystem::path ConfigFolder() {
  const char* config = std::getenv("XDG_CONFIG_HOME");  // NOLINT(concurrency-mt-unsafe)
  // XDG_CONFIG_HOME is used only when it is an absolute path; otherwise the folder falls under
  // HOME, or under / when HOME is unset.
  if (config != nullptr && *config == '/') {
    return std::filesystem::path(config) / "orvanta";
  }
  const char* home = std::getenv("HOME");  // NOLINT(concurrency-mt-unsafe)
  return std::filesystem::path(home != nullptr ? home : "/") / ".config" / "orvanta";
}

bool ReadExactly(int fd, unsigned char* data, std::size_t size) {
  std::size_t filled = 0;
  while (filled < size) {
    const ssize_t got = read(fd, data + filled, size - filled);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0) {
      return false;
    }
    filled += static_cast<std::size_t>(got);
  }
  // After the full key, one more read must reach end of file, so a file longer than the key is
  // rejected.
  unsigned char extra = 0;
  return read(fd, &extra, 1) == 0;
}

bool ReadKey(const std::filesystem::path& path, Key& key) {
  // O_NOFOLLOW refuses a symbolic link as the last part of the path.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    return false;
  }
  struct stat info {};
  // A key that others could read protects nothing.
  const bool ok = fstat(fd, &info) == 0 && info.st_uid == geteuid() && (info.st_mode & 077U) == 0 &&
                  ReadExactly(fd, key.data(), key.size());
  close(fd);
  return ok;
}

bool CreateKey(const std::filesystem::path& path, Key& key) {
  std::error_code error;
  std::filesystem::create_directories(path.parent_path(), error);
  chmod(path.parent_path().c_str(), 0700);
  // O_EXCL makes creation fail when the file already exists, which sends LoadOrCreateKey on to its
  // second read.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    return false;
  }
  randombytes_buf(key.data(), key.size());
  const bool ok = write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size()) && fsync(fd) == 0;
  close(fd);
  if (!ok) {
    // A partly written key file is removed, so a later call can create it again.
    unlink(path.c_str());
  }
  return ok;
}

// The user's key; made on first use. Two processes making it at once both end
// up reading the one that won the exclusive create.
bool LoadOrCreateKey(Key& key) {
  if (sodium_init() < 0) {
    return false;
  }
  const std::filesystem::path path = DataProtectionKeyPath();
  // Order matters: read first, create only when that fails, and read again in case another process
  // created the file in between.
  return ReadKey(path, key) || CreateKey(path, key) || ReadKey(path, key);
}

}  // namespace

std::filesystem::path DataProtectionKeyPath() {
  return ConfigFolder() / "data-protection.key";
}

std::optional<std::string> ProtectData(std::string_view plain) {
  Key key{};
  if (!LoadOrCreateKey(key)) {
    return std::nullopt;
  }
  // Layout: the nonce, then the MAC and ciphertext as crypto_secretbox_easy writes them; a 10-byte
  // secret gives 24 + 16 + 10 = 50 bytes.
  std::vector<unsigned char> sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size());
  unsigned char* nonce = sealed.data();
  randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(sealed.data() + crypto_secretbox_NONCEBYTES,
                        reinterpret_cast<const unsigned char*>(plain.data()), plain.size(), nonce, key.data());
  sodium_memzero(key.data(), key.size());
  std::string text(sodium_base64_encoded_len(sealed.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), sealed.data(), sealed.size(), sodium_base64_VARIANT_ORIGINAL);
  text.resize(text.size() - 1);  // the terminating NUL
  return text;
}

std::optional<std::string> UnprotectData(std::string_view protectedText) {
  // An empty text holds no nonce, and libsodium may not be handed the empty
  // buffer's null pointer.
  if (protectedText.empty()) {
    return std::nullopt;
  }
  // Base64 decodes to fewer bytes than its text has characters, so the text length is always a
  // large enough buffer.
  std::vector<unsigned char> sealed(protectedText.size());
  std::size_t length = 0;
  if (sodium_init() < 0 ||
      sodium_base642bin(sealed.data(), sealed.size(), protectedText.data(), protectedText.size(), nullptr, &length,
                        nullptr, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      length < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) {
    // Decoded data shorter than a nonce plus a MAC cannot hold a sealed message.
    return std::nullopt;
  }
  Key key{};
  if (!LoadOrCreateKey(key)) {
    return std::nullopt;
  }
  // Example: 50 decoded bytes give a 10-byte plain text.
  std::string plain(length - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES, '\0');
  const int opened = crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()),
                                                sealed.data() + crypto_secretbox_NONCEBYTES,
                                                length - crypto_secretbox_NONCEBYTES, sealed.data(), key.data());
  sodium_memzero(key.data(), key.size());
  // The MAC check fails on any changed byte or on a different key, and then nothing is returned.
  if (opened != 0) {
    return std::nullopt;
  }
  return plain;
}

}  // namespace orvanta
