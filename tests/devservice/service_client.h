#pragma once

#include <httplib.h>

#include <cstdint>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/dev_service.h"

namespace orvanta::test {

using Json = nlohmann::json;
using Fields = std::vector<std::pair<std::string, std::string>>;

// Speaks to a running dev service the way the client does: signed requests with
// percent-encoded values, answers read as JSON.
class ServiceClient {
 public:
  explicit ServiceClient(DevService& service);

  [[nodiscard]] httplib::Client Http() const;

  // MakeSign over the values with the service's key.
  [[nodiscard]] std::string Sign(std::initializer_list<std::string_view> values) const;

  // The parsed answer of a POSTed form or a GET with a query; a discarded value
  // when the body is not JSON.
  Json Post(const std::string& path, const Fields& fields) const;
  Json Get(const std::string& path, const Fields& fields) const;

  // User/login with the password's digest, signed at timeStamp.
  Json Login(std::string_view account, std::string_view password, std::int64_t timeStamp) const;
  Json Login(const DemoAccount& account) const;
  // The token of a successful login; fails the test otherwise.
  std::string TokenOf(const DemoAccount& account) const;

  Json UserInfo(const std::string& token) const;
  Json UserCheck(const std::string& token) const;
  Json Refresh(const std::string& refreshToken) const;
  Json ChangeList(const std::string& path, const std::string& token, int game) const;
  Json GameList() const;

 private:
  DevService& service_;
};

// "a=1&b=2" with each value percent-encoded.
std::string FormText(const Fields& fields);

}  // namespace orvanta::test
