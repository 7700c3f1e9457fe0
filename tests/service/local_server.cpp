#include "local_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace orvanta::test {
namespace {

std::string Address(int port, std::string_view path) {
  return "http://127.0.0.1:" + std::to_string(port) + std::string(path);
}

}  // namespace

LocalServer::LocalServer() : port_(server_.bind_to_any_port("127.0.0.1")) {
  if (port_ <= 0) {
    throw std::runtime_error("cannot bind a local port");
  }
}

LocalServer::~LocalServer() {
  // stop() must come first, or listening never returns and the join would wait forever.
  server_.stop();
  if (thread_.joinable()) {
    thread_.join();
  }
}

void LocalServer::Start() {
  // listen_after_bind blocks until stop(), hence the separate thread.
  thread_ = std::thread([this] { server_.listen_after_bind(); });
  // stop() only reaches a server that is already running.
  while (!server_.is_running()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

std::string LocalServer::Url(std::string_view path) const {
  return Address(port_, path);
}

// Port 0 in the address lets the OS choose; getsockname reads the chosen port back.
ClosedPort::ClosedPort() : socket_(::socket(AF_INET, SOCK_STREAM, 0)), port_(0) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (socket_ < 0 || ::bind(socket_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("cannot hold a local port");
  }
  port_ = ntohs(address.sin_port);
}

ClosedPort::~ClosedPort() {
  ::close(socket_);
}

std::string ClosedPort::Url(std::string_view path) const {
  return Address(port_, path);
}

}  // namespace orvanta::test
