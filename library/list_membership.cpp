/*
 * Changes the player's game list on the service and redraws the main page's copy of it. ChangeList
 * gives RunListRequest three callbacks: one builds the signed request, one renews the token, and
 * one stores the returned ids in UserGameList. ListAdd and ListRemove then redraw the list, end
 * the sign-in or show a failure, depending on the outcome.
 */
#include "library/list_membership.h"

#include "library/page_calls.h"
#include "service/endpoints.h"
#include "service/signing.h"
#include "signin/token_upkeep.h"

namespace orvanta {

namespace {

using BuildRequest = ServiceRequest (*)(const ServiceSettings&, const std::string&, std::int32_t, std::int64_t);

// The builder reads the token and the time stamp each time it runs, so a request built after
// RenewToken carries the renewed token.
ListOutcome ChangeList(Dialog& dialog, BuildRequest build, std::int32_t gameId) {
  return RunListRequest([&] { return build(dialog.Service(), dialog.Token.Get(), gameId, TimeStamp()); },
                        [&] { return RenewToken(dialog); },
                        [&](std::vector<std::int32_t> ids) { dialog.SetUserGameList(std::move(ids)); });
}

}  // namespace

std::string TimeSuffix() {
  return "?_time=" + std::to_string(TimeStamp());
}

std::int32_t ListAdd(Dialog& dialog, std::int32_t gameId) {
  // A game already listed is shown as a success, but the function returns 0 because no request was
  // made.
  if (dialog.InUserGameList(gameId)) {
    page::Msg(dialog, "AddSuccess");
    return 0;
  }
  switch (ChangeList(dialog, GameAddRequest, gameId)) {
    case ListOutcome::Ok:
      // Redraws from the ids that the store callback has just set.
      UpdateUserGameList(dialog);
      page::RefreshGameStatus(dialog);
      page::Msg(dialog, "AddSuccess");
      return 1;
    case ListOutcome::Expired:
      // An expired sign-in shows no message here; ExpireSignIn takes over.
      ExpireSignIn(dialog);
      return 0;
    default:
      page::Msg(dialog, "OperationFailed");
      return 0;
  }
}

// Returns 0 in every case; the outcome reaches the user only through the page.
std::int32_t ListRemove(Dialog& dialog, std::int32_t gameId) {
  if (!dialog.InUserGameList(gameId)) {
    return 0;
  }
  switch (ChangeList(dialog, GameDelRequest, gameId)) {
    case ListOutcome::Ok:
      UpdateUserGameList(dialog);
      page::RefreshGameStatus(dialog);
      break;
    case ListOutcome::Expired:
      ExpireSignIn(dialog);
      break;
    default:
      page::Msg(dialog, "OperationFailed");
      break;
  }
  return 0;
}

std::int32_t UpdateUserGameList(Dialog& dialog) {
  page::ClearUserGameList(dialog);
  for (const std::int32_t id : dialog.UserGameList()) {
    // Ids the catalogue lacks are skipped, so the drawn list can be shorter than UserGameList.
    if (const GameEntry* entry = dialog.FindGame(id)) {
      page::AddUserGameToList(dialog, id, entry->Name);
    }
  }
  return 0;
}

void ReportUsage(Dialog& dialog, int type, std::int32_t gameId) {
  SendRequest(GameStatisticRequest(dialog.Service(), type, gameId));
}

// For example, an address "shop.html" is reopened as "shop.html?_time=" followed by the current
// seconds.
std::int32_t ReOpenShop(Dialog& dialog, const std::string& address) {
  page::ReOpenShop(dialog, address + TimeSuffix());
  return 0;
}

}  // namespace orvanta
