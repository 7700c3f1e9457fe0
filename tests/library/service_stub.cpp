/*
 * A loopback HTTP server on a free port that answers the three endpoints the local game operations
 * call. Each handler records the request under the lock before answering. The constructor returns
 * only once the listen loop runs on its own thread, and the destructor stops the loop and joins
 * that thread.
 */
#include "service_stub.h"

#include <chrono>
#include <stdexcept>

namespace orvanta::test {

ServiceStub::ServiceStub() {
  // The answer is read under the lock because AnswerGameAdd may replace it from the test thread
  // while the server thread answers.
  server_.Post("/game/add", [this](const httplib::Request& request, httplib::Response& response) {
    Record(request);
    const std::scoped_lock guard(lock_);
    response.set_content(gameAddAnswer_, "application/json");
  });
  server_.Get("/user/check", [this](const httplib::Request& request, httplib::Response& response) {
    Record(request);
    response.set_content(R"({"status":1})", "application/json");
  });
  server_.Get("/game/statistic", [this](const httplib::Request& request, httplib::Response& response) {
    Record(request);
    response.set_content(R"({"status":1})", "application/json");
  });
  // The port is chosen here, so BaseUrl is only valid once construction has finished; a value of 0
  // or less means no port could be bound.
  port_ = server_.bind_to_any_port("127.0.0.1");
  if (port_ <= 0) {
    throw std::runtime_error("the service stub cannot listen");
  }
  // If the destructor ran before the loop started, stop() would have nothing to end, and join
  // would never return.
  thread_ = std::thread([this] { server_.listen_after_bind(); });
  // stop() only ends a running loop.
  while (!server_.is_running()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

ServiceStub::~ServiceStub() {
  server_.stop();
  thread_.join();
}

void ServiceStub::AnswerGameAdd(std::string json) {
  const std::scoped_lock guard(lock_);
  gameAddAnswer_ = std::move(json);
}

std::vector<ServiceStub::Request> ServiceStub::Requests() const {
  const std::scoped_lock guard(lock_);
  return requests_;
}

// Query fields come first, then for POST the form fields from the body. The multimap keeps both if
// a name appears in each. The copy is built outside the lock and only appended under it.
void ServiceStub::Record(const httplib::Request& request) {
  Request recorded{request.path, request.params};
  // This server version leaves form bodies unparsed.
  if (request.method == "POST") {
    httplib::detail::parse_query_text(request.body, recorded.params);
  }
  const std::scoped_lock guard(lock_);
  requests_.push_back(std::move(recorded));
}

}  // namespace orvanta::test
