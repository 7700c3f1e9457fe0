#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "settings/service_settings.h"

namespace orvanta {

// One request to the web service: its full address (with the query of a GET)
// and, for a POST, its form body. Values are percent-encoded on the wire; each
// signature is made over the raw values.
struct ServiceRequest {
  std::string url;
  std::string body;
  bool post = false;
};

ServiceRequest LoginRequest(const ServiceSettings& service, const std::string& account, const std::string& digest,
                            std::int64_t time);
ServiceRequest UserInfoRequest(const ServiceSettings& service, const std::string& token, std::int64_t time);
ServiceRequest UserCheckRequest(const ServiceSettings& service, const std::string& token, std::int64_t time);
ServiceRequest RefreshRequest(const ServiceSettings& service, const std::string& refreshToken, std::int64_t time);
ServiceRequest GameAddRequest(const ServiceSettings& service, const std::string& token, std::int32_t gameId,
                              std::int64_t time);
ServiceRequest GameDelRequest(const ServiceSettings& service, const std::string& token, std::int32_t gameId,
                              std::int64_t time);
// Usage report: type 1 installed, 0 uninstalled. Neither time stamp nor signature.
ServiceRequest GameStatisticRequest(const ServiceSettings& service, int type, std::int32_t gameId);
ServiceRequest GameListRequest(const ServiceSettings& service, std::int64_t time);

// Sends the request (HttpGet or HttpPost) and returns the answer, empty when no
// transfer succeeded.
std::string SendRequest(const ServiceRequest& request);

// The answer of User/login or User/refresh. `status` is empty for an unreadable
// answer. With status 1 the tokens are read in order; a missing one stays empty.
struct TokenAnswer {
  std::optional<std::int32_t> status;
  std::optional<std::string> token;
  std::optional<std::string> refreshToken;
};
TokenAnswer DecodeTokenAnswer(const std::string& answer);

// The status of an answer read for its status only (user/check); empty when the
// answer is unreadable.
std::optional<std::int32_t> DecodeStatus(const std::string& answer);

// Outcomes of a list answer (User/info, game/add, game/del).
enum class ListOutcome : std::int32_t { Failed = 0, Ok = 1, Expired = 2, Retry = 3 };

// Decodes a list answer. Status 401 asks `renewToken` and gives Retry or Expired.
// With status 1 the ids of game_list are handed to `setList` in order; a fault
// while reading them hands over what was read before it and gives Failed.
ListOutcome ParseListAnswer(const std::string& answer, const std::function<bool()>& renewToken,
                            const std::function<void(std::vector<std::int32_t>)>& setList);

// The most renewals one list operation may make when the service keeps
// answering 401 to renewed tokens; past it the operation ends as Expired.
inline constexpr int kMaxRenewalsPerOperation = 2;

// Sends the request made by `build` and decodes its answer, building and sending
// it again after each successful renewal, at most kMaxRenewalsPerOperation
// times. Returns Ok, Failed or Expired.
ListOutcome RunListRequest(const std::function<ServiceRequest()>& build, const std::function<bool()>& renewToken,
                           const std::function<void(std::vector<std::int32_t>)>& setList);

}  // namespace orvanta
