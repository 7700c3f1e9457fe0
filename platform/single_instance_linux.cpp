#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/single_instance.h"

namespace orvanta {

std::filesystem::path SingleInstanceLock::LockFilePath(std::string_view name) {
  const std::string file = "orvanta-" + std::string(name) + ".lock";
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");  // NOLINT(concurrency-mt-unsafe)
  if (runtime != nullptr && *runtime == '/' && std::filesystem::is_directory(runtime)) {
    return std::filesystem::path(runtime) / file;
  }
  return std::filesystem::path("/tmp") / ("orvanta-" + std::to_string(getuid()) + "-" + std::string(name) + ".lock");
}

SingleInstanceLock::SingleInstanceLock(std::string_view name) {
  // O_NOFOLLOW: under /tmp another user could plant a link in our name.
  fd_ = open(LockFilePath(name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd_ < 0) {
    return;
  }
  if (flock(fd_, LOCK_EX | LOCK_NB) == 0) {
    *held_ = true;
  }
}

SingleInstanceLock::~SingleInstanceLock() {
  // A waiter still blocked on the descriptor keeps it; the process's end frees it.
  if (fd_ >= 0 && !waiting_) {
    close(fd_);
  }
}

void SingleInstanceLock::KeepTryingInBackground() {
  if (Failed() || *held_ || waiting_) {
    return;
  }
  waiting_ = true;
  std::thread([fd = fd_, held = held_] {
    while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    *held = true;
  }).detach();
}

}  // namespace orvanta
