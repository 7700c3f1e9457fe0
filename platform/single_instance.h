#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <string_view>

namespace orvanta {

// The program's single-instance mark: an exclusive lock on a file named after the
// mark, held from construction until the process ends. The lock file lives in
// $XDG_RUNTIME_DIR, or in a per-user file under /tmp when that is not set. The
// kernel drops the lock when the holder ends, however it ends.
class SingleInstanceLock {
 public:
  explicit SingleInstanceLock(std::string_view name);
  ~SingleInstanceLock();
  SingleInstanceLock(const SingleInstanceLock&) = delete;
  SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

  // The lock file could not be opened: the program ends as if the mark could not
  // be created.
  [[nodiscard]] bool Failed() const { return fd_ < 0; }
  // Another process holds the lock.
  [[nodiscard]] bool AnotherInstanceRuns() const { return !Failed() && !held_->load(); }
  [[nodiscard]] bool Held() const { return held_->load(); }

  // For a process started by a self-update while the old one is still ending:
  // waits on a background thread until the lock is free and then holds it, so
  // later starts see this process as the running instance.
  void KeepTryingInBackground();

  static std::filesystem::path LockFilePath(std::string_view name);

 private:
  int fd_ = -1;
  // Shared with the background waiter, which may outlive this object.
  std::shared_ptr<std::atomic<bool>> held_ = std::make_shared<std::atomic<bool>>(false);
  bool waiting_ = false;
};

}  // namespace orvanta
