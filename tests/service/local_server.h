#pragma once

#include <httplib.h>

#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

namespace orvanta::test {

// A real HTTP server on 127.0.0.1 at a free port. Set its routes through server(),
// then Start() it; it stops when the object goes away.
class LocalServer {
 public:
  LocalServer();
  ~LocalServer();
  LocalServer(const LocalServer&) = delete;
  LocalServer& operator=(const LocalServer&) = delete;

  httplib::Server& server() { return server_; }
  void Start();
  [[nodiscard]] std::string Url(std::string_view path) const;

 private:
  httplib::Server server_;
  int port_;
  std::thread thread_;
};

// What a route handler saw, for the test to read once the answer is in. The handler
// runs on a server thread, so the hand-over goes through a lock.
template <typename T>
class Seen {
 public:
  void Set(T value) {
    const std::lock_guard hold(lock_);
    value_ = std::move(value);
  }
  [[nodiscard]] T Get() const {
    const std::lock_guard hold(lock_);
    return value_;
  }

 private:
  mutable std::mutex lock_;
  T value_{};
};

// An address on 127.0.0.1 where nothing listens: the port is held by a bound
// socket that never listens, so connections are refused.
class ClosedPort {
 public:
  ClosedPort();
  ~ClosedPort();
  ClosedPort(const ClosedPort&) = delete;
  ClosedPort& operator=(const ClosedPort&) = delete;

  [[nodiscard]] std::string Url(std::string_view path) const;

 private:
  int socket_;
  int port_;
};

}  // namespace orvanta::test
