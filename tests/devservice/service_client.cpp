/*
 * Builds and sends requests to a running dev service over loopback HTTP, the way the client does.
 * Each endpoint helper turns its arguments into name/value fields, signs chosen values with the
 * service's key through MakeSign, and passes the fields to Post or Get. Post and Get
 * percent-encode the values through FormText and send them with a new httplib client made for each
 * call. They parse the body as JSON and yield a discarded value on a failed request or an
 * unparsable body. Timestamps are taken from TimeStamp at call time, except in the Login overload
 * that takes one.
 */
#include "service_client.h"

#include <gtest/gtest.h>

#include <cctype>

#include "service/md5.h"
#include "service/signing.h"

namespace orvanta::test {
namespace {

// How long httplib waits for an answer; past it the request fails and Parse yields a discarded
// value.
constexpr time_t kReadTimeoutSeconds = 60;

// Keeps only ASCII letters, digits and "-_.~", and writes every other byte as "%" plus two
// uppercase hex digits: "+" becomes "%2B" and a space becomes "%20".
std::string Encode(std::string_view text) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string encoded;
  for (const char c : text) {
    // The unsigned cast keeps bytes of 0x80 and above, such as UTF-8 name bytes, out of the
    // negative range that isalnum must not receive.
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) != 0 || c == '-' || c == '_' || c == '.' || c == '~') {
      encoded.push_back(c);
    } else {
      encoded.push_back('%');
      // High nibble first, then low nibble: 0xC3 gives "C3".
      encoded.push_back(kDigits[byte >> 4U]);
      encoded.push_back(kDigits[byte & 0xfU]);
    }
  }
  return encoded;
}

// A failed request gives a discarded value. The non-throwing parse also turns a non-JSON body into
// a discarded value, so neither case throws here.
Json Parse(const httplib::Result& result) {
  if (!result) {
    return Json(Json::value_t::discarded);
  }
  return Json::parse(result->body, nullptr, false);
}

}  // namespace

// Names are sent as they are and only values are encoded. {{"a","1"},{"b","x y"}} gives
// "a=1&b=x%20y", and no fields give an empty string.
std::string FormText(const Fields& fields) {
  std::string text;
  for (const auto& [name, value] : fields) {
    text += (text.empty() ? "" : "&") + name + "=" + Encode(value);
  }
  return text;
}

ServiceClient::ServiceClient(DevService& service) : service_(service) {}

// Each call makes its own client, so threads calling Http at the same time share no connection.
httplib::Client ServiceClient::Http() const {
  httplib::Client client("127.0.0.1", service_.Port());
  client.set_read_timeout(kReadTimeoutSeconds);
  return client;
}

std::string ServiceClient::Sign(std::initializer_list<std::string_view> values) const {
  return MakeSign(service_.SignKey(), values);
}

Json ServiceClient::Post(const std::string& path, const Fields& fields) const {
  return Parse(Http().Post(path, FormText(fields), "application/x-www-form-urlencoded"));
}

// A "?" is added only when there are fields, so an empty Get asks for the bare path.
Json ServiceClient::Get(const std::string& path, const Fields& fields) const {
  return Parse(Http().Get(path + (fields.empty() ? "" : "?" + FormText(fields))));
}

// The password travels only as its MD5 hex. The sign covers account, digest and time in that
// order, and the endpoint tests show that another order is refused.
Json ServiceClient::Login(std::string_view account, std::string_view password, std::int64_t timeStamp) const {
  const std::string digest = Md5Hex(password);
  const std::string time = std::to_string(timeStamp);
  return Post("/User/login", {{"account", std::string(account)},
                              {"password", digest},
                              {"_time", time},
                              {"sign", Sign({account, digest, time})}});
}

Json ServiceClient::Login(const DemoAccount& account) const {
  return Login(account.name, account.password, TimeStamp());
}

// A failed login records a non-fatal test failure but still returns, with "" when the answer has
// no data member.
std::string ServiceClient::TokenOf(const DemoAccount& account) const {
  const Json answer = Login(account);
  EXPECT_EQ(answer.value("status", 0), 1) << answer;
  return answer.contains("data") ? answer["data"].value("token", "") : "";
}

Json ServiceClient::UserInfo(const std::string& token) const {
  const std::string time = std::to_string(TimeStamp());
  return Get("/User/info", {{"token", token}, {"_time", time}, {"sign", Sign({token, time})}});
}

Json ServiceClient::UserCheck(const std::string& token) const {
  const std::string time = std::to_string(TimeStamp());
  // The path is lower case here, unlike "/User/info", and the service matches paths exactly.
  return Get("/user/check", {{"token", token}, {"_time", time}, {"sign", Sign({token, time})}});
}

Json ServiceClient::Refresh(const std::string& refreshToken) const {
  const std::string time = std::to_string(TimeStamp());
  return Post("/User/refresh",
              {{"refresh_token", refreshToken}, {"_time", time}, {"sign", Sign({refreshToken, time})}});
}

// Only the game id and the time are signed; the token is sent but left out of the sign.
Json ServiceClient::ChangeList(const std::string& path, const std::string& token, int game) const {
  const std::string time = std::to_string(TimeStamp());
  const std::string id = std::to_string(game);
  return Post(path, {{"token", token}, {"game_id", id}, {"_time", time}, {"sign", Sign({id, time})}});
}

// The game list is signed over the time alone.
Json ServiceClient::GameList() const {
  const std::string time = std::to_string(TimeStamp());
  return Get("/game/list", {{"_time", time}, {"sign", Sign({time})}});
}

}  // namespace orvanta::test
