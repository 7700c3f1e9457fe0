/*
 * Keeps the sign-in alive: RenewToken trades the refresh token for a new pair, StartGame checks
 * the sign-in before launching a game, and ExpireSignIn and GoLoginUI return the player to the
 * login page.
 */
#include "signin/token_upkeep.h"

#include "library/page_calls.h"
#include "service/endpoints.h"
#include "service/signing.h"

namespace orvanta {

bool RenewToken(Dialog& dialog) {
  const TokenAnswer answer =
      DecodeTokenAnswer(SendRequest(RefreshRequest(dialog.Service(), dialog.RefreshToken.Get(), TimeStamp())));
  // status is an optional, and comparing it with 1 is false when it is empty, so an unreadable
  // answer fails here.
  if (answer.status != 1) {
    return false;
  }
  // As in RequestLogin, a token without a refresh token is still stored, but the renewal counts as
  // failed.
  if (answer.token) {
    dialog.Token.Set(*answer.token);
  }
  if (!answer.token || !answer.refreshToken) {
    return false;
  }
  dialog.RefreshToken.Set(*answer.refreshToken);
  return true;
}

std::int32_t StartGame(Dialog& dialog, std::int32_t gameId, const std::function<void(std::int32_t)>& launch) {
  const std::optional<std::int32_t> status =
      DecodeStatus(SendRequest(UserCheckRequest(dialog.Service(), dialog.Token.Get(), TimeStamp())));
  if (!status) {
    return 0;
  }
  // A refused check gets one renewal attempt; for example, status 0 followed by a successful
  // refresh still launches the game.
  if (*status == 1 || RenewToken(dialog)) {
    launch(gameId);
  } else {
    ExpireSignIn(dialog);
  }
  return 0;
}

void ExpireSignIn(Dialog& dialog) {
  page::Msg(dialog, "InformationExpiration");
  page::CloseTrayIcon(dialog);
  dialog.Page().LoadPage(kLoginPage);
}

std::int32_t GoLoginUI(Dialog& dialog) {
  page::CloseTrayIcon(dialog);
  dialog.Page().LoadPage(kLoginPage);
  return 0;
}

}  // namespace orvanta
