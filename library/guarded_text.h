#pragma once

#include <mutex>
#include <string>
#include <utility>

namespace orvanta {

// A text shared between threads: copied in and out under the state's one lock,
// never handed out by reference.
class GuardedText {
 public:
  explicit GuardedText(std::mutex& lock, std::string initial = {}) : lock_(lock), text_(std::move(initial)) {}
  GuardedText(const GuardedText&) = delete;
  GuardedText& operator=(const GuardedText&) = delete;

  [[nodiscard]] std::string Get() const {
    const std::scoped_lock guard(lock_);
    return text_;
  }
  void Set(std::string text) {
    const std::scoped_lock guard(lock_);
    text_ = std::move(text);
  }

 private:
  std::mutex& lock_;
  std::string text_;
};

}  // namespace orvanta
