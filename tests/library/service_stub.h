#pragma once

#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

namespace orvanta::test {

// The web service's endpoints the local game operations use, on 127.0.0.1:
// game/add answers with a set list answer, user/check with status 1, and
// game/statistic with nothing in particular. Every request is recorded.
class ServiceStub {
 public:
  struct Request {
    std::string path;
    std::multimap<std::string, std::string> params;  // query and form fields
  };

  ServiceStub();
  ~ServiceStub();
  ServiceStub(const ServiceStub&) = delete;
  ServiceStub& operator=(const ServiceStub&) = delete;

  [[nodiscard]] std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }
  void AnswerGameAdd(std::string json);
  [[nodiscard]] std::vector<Request> Requests() const;

 private:
  void Record(const httplib::Request& request);

  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex lock_;
  std::vector<Request> requests_;
  std::string gameAddAnswer_ = R"({"status":0})";
};

}  // namespace orvanta::test
