#pragma once

#include <memory>
#include <optional>

#include "tools/devservice/service_state.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace orvanta::devservice {

// The HTTP server on 127.0.0.1: the service's endpoints, the manifest, the
// catalogue, files below the web root with HEAD and byte ranges, and the admin
// calls. Requests are answered on a pool of threads.
class DevServer {
 public:
  explicit DevServer(ServiceState& state);
  ~DevServer();
  DevServer(const DevServer&) = delete;
  DevServer& operator=(const DevServer&) = delete;

  // Binds 127.0.0.1 on port (0: a free one) and returns the bound port.
  std::optional<int> Bind(int port);
  // Answers requests until Stop; false when the server could not run.
  bool Listen();
  // Safe from any thread; a call made before Listen has started has no effect.
  void Stop();

 private:
  void Handle(const httplib::Request& request, httplib::Response& response);
  void HandleService(const httplib::Request& request, httplib::Response& response);

  ServiceState& state_;
  std::unique_ptr<httplib::Server> server_;
};

}  // namespace orvanta::devservice
