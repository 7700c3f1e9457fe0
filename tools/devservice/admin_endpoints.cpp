/*
 * Routes the admin calls by HTTP method and by the part of the path after kAdminPrefix, and each
 * handler reads or changes the shared ServiceState. GET serves the usage statistics, the request
 * log and one player's list. POST reset and requests/clear ignore the body. The other POST calls
 * first parse the body as a JSON object, with an empty body taken as {}. Refusals are HTTP 400,
 * and an unknown name under either method, or any other method, is HTTP 404.
 */
#include "tools/devservice/admin_endpoints.h"

#include <chrono>
#include <optional>

namespace orvanta::devservice {
namespace {

// StatusReply supplies the status 0 and msg body, and this helper then overrides the HTTP status
// with 400.
Reply Refused(const std::string& msg) {
  Reply reply = StatusReply(0, msg);
  reply.status = 400;
  return reply;
}

Reply Done() {
  return JsonReply({{"status", 1}});
}

Reply SetFault(ServiceState& state, const Json& body) {
  std::string problem;
  // ParseFault fills problem whenever it fails, so the refusal tells the caller which member was
  // wrong.
  std::optional<Fault> fault = ParseFault(body, problem);
  if (!fault) {
    return Refused(problem);
  }
  state.faults.Add(*std::move(fault));
  return Done();
}

Reply Publish(ServiceState& state, const Json& body) {
  if (!body.contains("path") || !body["path"].is_string()) {
    return Refused("\"path\" must name the file to publish");
  }
  // "md5" and "name" are optional and are passed as empty strings when absent.
  std::optional<ClientBuild> build = MakeClientBuild(body["path"].get<std::string>(), body.value("md5", std::string()),
                                                     body.value("name", std::string()));
  if (!build) {
    return Refused("the file cannot be read");
  }
  // Replaces the published build. AnswerFile in the server asks the build for a path before it
  // tries the web root.
  state.build.Set(build);
  // The update address is baseUrl followed directly by the build's urlPath, with no separator
  // added here.
  return JsonReply(
      {{"status", 1}, {"self_update_md5", build->md5}, {"self_update_url", state.baseUrl + build->urlPath}});
}

Reply Statistics(ServiceState& state) {
  Json games = Json::array();
  // One record per usage count, in the order Usage returns them.
  for (const UsageCount& count : state.store->Usage()) {
    games.push_back({{"game", count.game}, {"installs", count.installs}, {"uninstalls", count.uninstalls}});
  }
  return JsonReply({{"status", 1}, {"games", std::move(games)}});
}

std::optional<std::chrono::seconds> SecondsMember(const Json& body, const char* name) {
  if (body.contains(name) && body[name].is_number_unsigned()) {
    return std::chrono::seconds(body[name].get<std::int64_t>());
  }
  return std::nullopt;
}

Reply Tokens(ServiceState& state, const Json& body) {
  // Both members are checked before anything is changed, so a bad "refresh_lifetime" leaves
  // "lifetime" unchanged too.
  for (const char* name : {"lifetime", "refresh_lifetime"}) {
    if (body.contains(name) && !body[name].is_number_unsigned()) {
      return Refused(std::string("\"") + name + "\" must be a whole number of seconds");
    }
  }
  // The new lifetimes are set before the expire flags act on the existing tokens.
  state.tokens.SetLifetimes(SecondsMember(body, "lifetime"), SecondsMember(body, "refresh_lifetime"));
  if (body.value("expire", false)) {
    state.tokens.ExpireAccessTokens();
  }
  if (body.value("expire_refresh", false)) {
    state.tokens.ExpireRefreshTokens();
  }
  return Done();
}

Reply GameList(ServiceState& state, const Params& query) {
  const std::optional<std::string> account = FindParam(query, "account");
  // A missing parameter and an unknown account get the same refusal.
  if (!account || !state.accounts.Exists(*account)) {
    return Refused("\"account\" must name an account");
  }
  return JsonReply({{"status", 1}, {"game_list", state.store->List(*account)}});
}

}  // namespace

Reply AnswerAdmin(ServiceState& state, const std::string& method, const std::string& path, const Params& query,
                  const std::string& body) {
  // Handle routes only paths that start with kAdminPrefix here, so the cut is in range. For
  // example, "/_admin/requests/clear" gives "requests/clear".
  const std::string name = path.substr(std::string_view(kAdminPrefix).size());
  if (method == "GET") {
    if (name == "statistics") {
      return Statistics(state);
    }
    if (name == "requests") {
      return JsonReply({{"status", 1}, {"requests", state.log.ToJson()}});
    }
    if (name == "game-list") {
      return GameList(state, query);
    }
  } else if (method == "POST") {
    if (name == "reset") {
      state.faults.Clear();
      return Done();
    }
    if (name == "requests/clear") {
      state.log.Clear();
      return Done();
    }
    // Treating an empty body as {} lets POST tokens with no body succeed without changing
    // anything.
    const std::optional<Json> object = ParseJsonObject(body.empty() ? "{}" : body);
    if (!object) {
      return Refused("the body must be a JSON object");
    }
    if (name == "fault") {
      return SetFault(state, *object);
    }
    if (name == "publish") {
      return Publish(state, *object);
    }
    if (name == "tokens") {
      return Tokens(state, *object);
    }
  }
  // Reached for an unknown name under GET or POST and for every other method.
  Reply reply = StatusReply(0, "no such admin call");
  reply.status = 404;
  return reply;
}

}  // namespace orvanta::devservice
