/*
 * Routes the dev web service's fixed paths to handlers and answers them. AnswerEndpoint looks the
 * path up in a table and checks the method, accepting HEAD where GET is listed. It then calls the
 * handler with the shared ServiceState and any fault chosen for the request. Most handlers verify
 * a MakeSign signature over chosen parameters plus _time; the token-protected ones then map the
 * token to an account through the TokenStore. The game store, catalogue and build supply the
 * answers, and faults bend them to simulate refused tokens, failed refreshes, broken catalogue
 * records or a manifest message.
 */
#include "tools/devservice/service_endpoints.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <variant>

#include "service/signing.h"

namespace orvanta::devservice {
namespace {

// The status given to StatusReply whenever a token or refresh token is refused.
constexpr int kTokenInvalid = 401;

// Accepts only text that from_chars consumes completely. For example "42" gives 42, while "",
// "42x", " 42", "+1" or a value out of Number's range give nothing.
template <typename Number>
std::optional<Number> ParseDecimal(const std::string& text) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

// kMissing covers an absent named parameter, _time or sign; each caller decides how to report it.
enum class SignCheck { kOk, kMissing, kWrongSign, kStaleTime };

// The request's sign must be MakeSign over the named parameters' values, in this
// order, followed by its _time; the time must lie within kMaxClockSkewSeconds.
SignCheck CheckSigned(const ServiceState& state, const Params& params, std::initializer_list<std::string_view> names) {
  // Values are joined with no separator. For example, account "ab", password "c" and _time "100"
  // give "abc100", the same text as account "a" with password "bc".
  std::string signedText;
  for (const std::string_view name : names) {
    const std::optional<std::string> value = FindParam(params, name);
    if (!value) {
      return SignCheck::kMissing;
    }
    signedText += *value;
  }
  const std::optional<std::string> time = FindParam(params, "_time");
  const std::optional<std::string> sign = FindParam(params, "sign");
  if (!time || !sign) {
    return SignCheck::kMissing;
  }
  signedText += *time;
  // The sign is compared before the time is parsed, so a wrong sign is reported as kWrongSign even
  // when the time is also out of range.
  if (MakeSign(state.signKey, {signedText}) != *sign) {
    return SignCheck::kWrongSign;
  }
  const std::optional<std::int64_t> stamp = ParseDecimal<std::int64_t>(*time);
  // With kMaxClockSkewSeconds 300 and server time T, a _time from T-300 to T+300 passes. A
  // non-numeric _time is treated as stale.
  if (!stamp || *stamp < TimeStamp() - kMaxClockSkewSeconds || *stamp > TimeStamp() + kMaxClockSkewSeconds) {
    return SignCheck::kStaleTime;
  }
  return SignCheck::kOk;
}

// The answer for a request that failed its signature check.
Reply SignFailure(SignCheck check) {
  // kMissing and kOk fall through to status 0. Every caller checks for kOk first, so kOk never
  // arrives here.
  switch (check) {
    case SignCheck::kWrongSign:
      return StatusReply(kLoginWrongSign, "wrong sign");
    case SignCheck::kStaleTime:
      return StatusReply(kLoginStaleTime, "time stamp too far from the server's clock");
    case SignCheck::kMissing:
    case SignCheck::kOk:
      break;
  }
  return StatusReply(0, "missing parameter");
}

Json TokenData(ServiceState& state, const TokenPair& pair) {
  // expires_in is read from the store when the answer is built, as a count of seconds.
  return {{"token", pair.token},
          {"refresh_token", pair.refreshToken},
          {"expires_in", state.tokens.TokenLifetime().count()}};
}

Reply ListReply(const std::vector<int>& games) {
  return JsonReply({{"status", 1}, {"game_list", games}});
}

Reply Login(ServiceState& state, const ServiceRequest& request, const std::optional<Fault>&) {
  const std::optional<std::string> account = FindParam(request.params, "account");
  const std::optional<std::string> password = FindParam(request.params, "password");
  // Absent credentials give kLoginMalformed before any signature check.
  if (!account || !password) {
    return StatusReply(kLoginMalformed, "account or password missing");
  }
  const SignCheck check = CheckSigned(state, request.params, {"account", "password"});
  if (check != SignCheck::kOk) {
    // At login, a missing sign or _time is reported as kLoginWrongSign, not as SignFailure's
    // status 0.
    return check == SignCheck::kMissing ? StatusReply(kLoginWrongSign, "sign or time stamp missing")
                                        : SignFailure(check);
  }
  // Any refusal status from CheckLogin is passed back unchanged.
  const int status = state.accounts.CheckLogin(*account, *password);
  if (status != kLoginOk) {
    return StatusReply(status, "login refused");
  }
  // Each successful login issues a fresh pair; earlier pairs for the account stay valid until they
  // expire.
  return JsonReply({{"status", kLoginOk}, {"msg", "ok"}, {"data", TokenData(state, state.tokens.Issue(*account))}});
}

// The account behind a signed request's token, or the answer that refuses it.
std::variant<std::string, Reply> SignedAccount(ServiceState& state, const ServiceRequest& request,
                                               std::initializer_list<std::string_view> signedNames) {
  // The signature is checked before the token is looked up, so a bad sign wins over an unknown
  // token. The token is read whether or not it is among the signed names.
  const SignCheck check = CheckSigned(state, request.params, signedNames);
  if (check != SignCheck::kOk) {
    return SignFailure(check);
  }
  const std::optional<std::string> token = FindParam(request.params, "token");
  // An absent token and an unknown or expired one both give kTokenInvalid.
  std::optional<std::string> account = token ? state.tokens.AccountOf(*token) : std::nullopt;
  if (!account) {
    return StatusReply(kTokenInvalid, "token not valid");
  }
  return *std::move(account);
}

Reply UserInfo(ServiceState& state, const ServiceRequest& request, const std::optional<Fault>& fault) {
  // The kTokenRejected fault refuses before the sign is checked, so even a correctly signed
  // request gets kTokenInvalid.
  if (fault && fault->kind == FaultKind::kTokenRejected) {
    return StatusReply(kTokenInvalid, "token not valid");
  }
  auto account = SignedAccount(state, request, {"token"});
  if (auto* refused = std::get_if<Reply>(&account)) {
    return std::move(*refused);
  }
  // Answers with the account's game list from the store.
  return ListReply(state.store->List(std::get<std::string>(account)));
}

Reply UserCheck(ServiceState& state, const ServiceRequest& request, const std::optional<Fault>& fault) {
  if (fault && fault->kind == FaultKind::kTokenRejected) {
    return StatusReply(kTokenInvalid, "token not valid");
  }
  auto account = SignedAccount(state, request, {"token"});
  if (auto* refused = std::get_if<Reply>(&account)) {
    return std::move(*refused);
  }
  // Once the token is accepted, the answer carries status 1 and no data.
  return StatusReply(1, "ok");
}

Reply UserRefresh(ServiceState& state, const ServiceRequest& request, const std::optional<Fault>& fault) {
  if (fault && fault->kind == FaultKind::kRefreshFail) {
    return StatusReply(0, "refresh refused");
  }
  // CheckSigned requires refresh_token, so the FindParam below always finds it.
  const SignCheck check = CheckSigned(state, request.params, {"refresh_token"});
  if (check != SignCheck::kOk) {
    return SignFailure(check);
  }
  const std::optional<TokenPair> pair = state.tokens.Renew(*FindParam(request.params, "refresh_token"));
  // Renew erases a refresh token it accepts, so a second use of the same one lands here as well.
  if (!pair) {
    return StatusReply(kTokenInvalid, "refresh token not valid");
  }
  return JsonReply({{"status", 1}, {"msg", "ok"}, {"data", TokenData(state, *pair)}});
}

Reply ChangeList(ServiceState& state, const ServiceRequest& request, const std::optional<Fault>& fault, bool add) {
  if (fault && fault->kind == FaultKind::kTokenRejected) {
    return StatusReply(kTokenInvalid, "token not valid");
  }
  // Only game_id and _time are signed; the token is still required by SignedAccount.
  auto account = SignedAccount(state, request, {"game_id"});
  if (auto* refused = std::get_if<Reply>(&account)) {
    return std::move(*refused);
  }
  // game_id was already required by the sign check; a non-numeric id or one the catalogue lacks
  // gives status 0.
  const std::optional<int> game = ParseDecimal<int>(*FindParam(request.params, "game_id"));
  if (!game || !state.catalogue.Has(*game)) {
    return StatusReply(0, "unknown game");
  }
  const std::string& name = std::get<std::string>(account);
  // Either branch answers with the list that Add or Remove returns.
  return ListReply(add ? state.store->Add(name, *game) : state.store->Remove(name, *game));
}

Reply GameAdd(ServiceState& state, const ServiceRequest& request, const std::optional<Fault>& fault) {
  return ChangeList(state, request, fault, true);
}

Reply GameDel(ServiceState& state, const ServiceRequest& request, const std::optional<Fault>& fault) {
  return ChangeList(state, request, fault, false);
}

// Needs no sign and no token. type must be exactly "0" or "1"; for example, type "1" with game "7"
// counts usage 1 for game 7.
Reply GameStatistic(ServiceState& state, const ServiceRequest& request, const std::optional<Fault>&) {
  const std::optional<std::string> type = FindParam(request.params, "type");
  const std::optional<std::string> gameText = FindParam(request.params, "game");
  const std::optional<int> game = gameText ? ParseDecimal<int>(*gameText) : std::nullopt;
  if (!type || (*type != "0" && *type != "1") || !game) {
    return StatusReply(0, "type must be 0 or 1 and game a game id");
  }
  state.store->CountUsage(*game, *type == "1" ? 1 : 0);
  return StatusReply(1, "ok");
}

Reply GameList(ServiceState& state, const ServiceRequest& request, const std::optional<Fault>& fault) {
  // No named parameters, so the sign covers only _time.
  const SignCheck check = CheckSigned(state, request.params, {});
  if (check != SignCheck::kOk) {
    return SignFailure(check);
  }
  BrokenRecord broken = BrokenRecord::kNone;
  if (fault && fault->kind == FaultKind::kBrokenRecord) {
    // A bad_id of "missing_member" picks kMissingMember; any other text picks kBadId.
    broken = fault->ParamText("bad_id") == "missing_member" ? BrokenRecord::kMissingMember : BrokenRecord::kBadId;
  }
  return JsonReply(CatalogueAnswer(state.catalogue, state.baseUrl, broken));
}

Reply Manifest(ServiceState& state, const ServiceRequest&, const std::optional<Fault>& fault) {
  // Unsigned; the kManifestMsg fault replaces "ok" with its error parameter.
  const std::string msg = fault && fault->kind == FaultKind::kManifestMsg ? fault->ParamText("error") : "ok";
  return JsonReply(ManifestAnswer(state.baseUrl, state.build.Get(), state.catalogue.cafes, msg));
}

// One route: the exact path, its single allowed method and its handler.
struct Endpoint {
  std::string_view path;
  std::string_view method;
  Reply (*answer)(ServiceState&, const ServiceRequest&, const std::optional<Fault>&);
};

// Paths are compared exactly and case-sensitively, so "/User/info" and "/user/check" must be
// requested in the case listed here.
constexpr std::array<Endpoint, 9> kEndpoints{{
    {"/User/login", "POST", Login},
    {"/User/info", "GET", UserInfo},
    {"/user/check", "GET", UserCheck},
    {"/User/refresh", "POST", UserRefresh},
    {"/game/add", "POST", GameAdd},
    {"/game/del", "POST", GameDel},
    {"/game/statistic", "GET", GameStatistic},
    {"/game/list", "GET", GameList},
    {kManifestPath, "GET", Manifest},
}};

const Endpoint* FindEndpoint(const std::string& path) {
  // Linear search over the table; nullptr when no path matches.
  const auto it = std::find_if(kEndpoints.begin(), kEndpoints.end(), [&](const Endpoint& e) { return e.path == path; });
  return it == kEndpoints.end() ? nullptr : &*it;
}

}  // namespace

bool IsEndpointPath(const std::string& path) {
  return FindEndpoint(path) != nullptr;
}

Reply AnswerEndpoint(ServiceState& state, const ServiceRequest& request, const std::optional<Fault>& fault) {
  const Endpoint* endpoint = FindEndpoint(request.path);
  if (endpoint == nullptr) {
    return HtmlReply(404, "Not found", "No such endpoint.");
  }
  // A HEAD request to a GET route runs the same handler.
  const bool methodFits = request.method == endpoint->method || (endpoint->method == "GET" && request.method == "HEAD");
  if (!methodFits) {
    // A wrong method gets HTTP 405 with an Allow header naming the one accepted method, while the
    // body status is 0.
    Reply reply = StatusReply(0, "method not allowed");
    reply.status = 405;
    reply.headers.emplace_back("Allow", std::string(endpoint->method));
    return reply;
  }
  return endpoint->answer(state, request, fault);
}

}  // namespace orvanta::devservice
