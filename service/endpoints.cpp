/*
 * Builds the signed requests of the web service and decodes its JSON answers. Each builder turns
 * the time into a "_time" stamp, signs chosen raw values with MakeSign over SignKey, and packs the
 * fields with FormText into a ServiceRequest, which SendRequest performs. Answers go through
 * ParseJsonAnswer and the Read helpers. RunListRequest builds, sends and decodes again after each
 * granted renewal.
 */
#include "service/endpoints.h"

#include <boost/property_tree/ptree.hpp>
#include <string_view>

#include "service/form_text.h"
#include "service/http.h"
#include "service/json_answer.h"
#include "service/signing.h"

namespace orvanta {

namespace {

// Joins with exactly one "/", so a base "base" and path "User/login" give "base/User/login".
std::string Address(const ServiceSettings& service, std::string_view path) {
  return service.ServiceBaseUrl + "/" + std::string(path);
}

ServiceRequest Get(const ServiceSettings& service, std::string_view path, const std::string& query) {
  return {Address(service, path) + "?" + query, {}, false};
}

ServiceRequest Post(const ServiceSettings& service, std::string_view path, std::string body) {
  return {Address(service, path), std::move(body), true};
}

// Only the token and the stamp are signed, in that order.
ServiceRequest TokenGet(const ServiceSettings& service, std::string_view path, const std::string& token,
                        std::int64_t time) {
  const std::string stamp = std::to_string(time);
  const std::string sign = MakeSign(service.SignKey, {token, stamp});
  return Get(service, path, FormText({{"token", token}, {"_time", stamp}, {"sign", sign}}));
}

// The token is sent but not signed: game 42 at time 1700 signs "42" and then "1700".
ServiceRequest GamePost(const ServiceSettings& service, std::string_view path, const std::string& token,
                        std::int32_t gameId, std::int64_t time) {
  const std::string id = std::to_string(gameId);
  const std::string stamp = std::to_string(time);
  const std::string sign = MakeSign(service.SignKey, {id, stamp});
  return Post(service, path, FormText({{"token", token}, {"game_id", id}, {"_time", stamp}, {"sign", sign}}));
}

}  // namespace

// The signature binds account, digest and stamp in that order.
ServiceRequest LoginRequest(const ServiceSettings& service, const std::string& account, const std::string& digest,
                            std::int64_t time) {
  const std::string stamp = std::to_string(time);
  const std::string sign = MakeSign(service.SignKey, {account, digest, stamp});
  return Post(service, "User/login",
              FormText({{"account", account}, {"password", digest}, {"_time", stamp}, {"sign", sign}}));
}

ServiceRequest UserInfoRequest(const ServiceSettings& service, const std::string& token, std::int64_t time) {
  return TokenGet(service, "User/info", token, time);
}

ServiceRequest UserCheckRequest(const ServiceSettings& service, const std::string& token, std::int64_t time) {
  return TokenGet(service, "user/check", token, time);
}

// The refresh token is both sent and signed, and no access token goes along.
ServiceRequest RefreshRequest(const ServiceSettings& service, const std::string& refreshToken, std::int64_t time) {
  const std::string stamp = std::to_string(time);
  const std::string sign = MakeSign(service.SignKey, {refreshToken, stamp});
  return Post(service, "User/refresh", FormText({{"refresh_token", refreshToken}, {"_time", stamp}, {"sign", sign}}));
}

ServiceRequest GameAddRequest(const ServiceSettings& service, const std::string& token, std::int32_t gameId,
                              std::int64_t time) {
  return GamePost(service, "game/add", token, gameId, time);
}

ServiceRequest GameDelRequest(const ServiceSettings& service, const std::string& token, std::int32_t gameId,
                              std::int64_t time) {
  return GamePost(service, "game/del", token, gameId, time);
}

ServiceRequest GameStatisticRequest(const ServiceSettings& service, int type, std::int32_t gameId) {
  // Any type other than 1 is reported as "0".
  return Get(service, "game/statistic", FormText({{"type", type == 1 ? "1" : "0"}, {"game", std::to_string(gameId)}}));
}

ServiceRequest GameListRequest(const ServiceSettings& service, std::int64_t time) {
  const std::string stamp = std::to_string(time);
  return Get(service, "game/list", FormText({{"_time", stamp}, {"sign", MakeSign(service.SignKey, {stamp})}}));
}

// HttpGet and HttpPost leave the answer empty once every attempt failed, so an empty return is how
// callers see that; their boolean is dropped.
std::string SendRequest(const ServiceRequest& request) {
  std::string answer;
  if (request.post) {
    HttpPost(request.url, request.body, answer);
  } else {
    HttpGet(request.url, answer);
  }
  return answer;
}

// An unreadable answer leaves all three fields empty. refresh_token is read only after token was
// found, so a present refreshToken implies a present token.
TokenAnswer DecodeTokenAnswer(const std::string& answer) {
  TokenAnswer decoded;
  const auto tree = ParseJsonAnswer(answer);
  if (!tree) {
    return decoded;
  }
  decoded.status = ReadInt32(*tree, "status");
  if (decoded.status == 1) {
    decoded.token = ReadText(*tree, "data.token");
    if (decoded.token) {
      decoded.refreshToken = ReadText(*tree, "data.refresh_token");
    }
  }
  return decoded;
}

std::optional<std::int32_t> DecodeStatus(const std::string& answer) {
  const auto tree = ParseJsonAnswer(answer);
  return tree ? ReadInt32(*tree, "status") : std::nullopt;
}

ListOutcome ParseListAnswer(const std::string& answer, const std::function<bool()>& renewToken,
                            const std::function<void(std::vector<std::int32_t>)>& setList) {
  const auto tree = ParseJsonAnswer(answer);
  if (!tree) {
    return ListOutcome::Failed;
  }
  const std::optional<std::int32_t> status = ReadInt32(*tree, "status");
  // An absent status equals neither 401 nor 1 and ends as Failed.
  if (status == 401) {
    return renewToken() ? ListOutcome::Retry : ListOutcome::Expired;
  }
  if (status != 1) {
    return ListOutcome::Failed;
  }
  std::vector<std::int32_t> ids;
  const auto list = tree->get_child_optional("game_list");
  // Even here an empty list is handed over before Failed is returned.
  if (!list) {
    setList(std::move(ids));
    return ListOutcome::Failed;
  }
  for (const auto& element : *list) {
    const std::optional<std::int32_t> id = ReadInt32(element.second, "");
    if (!id) {
      setList(std::move(ids));
      return ListOutcome::Failed;
    }
    ids.push_back(*id);
  }
  setList(std::move(ids));
  return ListOutcome::Ok;
}

ListOutcome RunListRequest(const std::function<ServiceRequest()>& build, const std::function<bool()>& renewToken,
                           const std::function<void(std::vector<std::int32_t>)>& setList) {
  // renewals lives across passes, so the budget covers the whole operation. Three 401 answers in a
  // row: the first two each renew and retry, and the third finds renewals == 2, refuses, and
  // ParseListAnswer turns that into Expired.
  int renewals = 0;
  // Once the budget is spent, a further 401 counts as a failed renewal.
  const std::function<bool()> boundedRenewal = [&] {
    if (renewals == kMaxRenewalsPerOperation) {
      return false;
    }
    ++renewals;
    return renewToken();
  };
  // build() runs again on each pass, so a retry is rebuilt rather than resent. Retry needs a
  // granted renewal, so there are at most three passes.
  for (;;) {
    const ListOutcome outcome = ParseListAnswer(SendRequest(build()), boundedRenewal, setList);
    if (outcome != ListOutcome::Retry) {
      return outcome;
    }
  }
}

}  // namespace orvanta
