/*
 * Handles sign-in from the login page. Login records the typed values and starts LoginWorker
 * through the dialog. The worker calls RequestLogin, fetches the player's game list with token
 * renewal, saves the login, reads the local library and loads the main page, and any failed step
 * ends in ShowLoginError. LoginErrorKey maps result codes to language keys. The dialog's UserName,
 * PasswordDigest and tokens carry state between the page calls and the worker.
 */
#include "signin/login.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "library/local_library.h"
#include "library/page_calls.h"
#include "service/endpoints.h"
#include "service/md5.h"
#include "service/signing.h"
#include "settings/config_file.h"
#include "signin/token_upkeep.h"

namespace orvanta {

namespace {

// The page's password field shows this many characters of a remembered digest.
constexpr std::size_t kShownDigestLength = 19;

// User/info until it gives Ok, Failed or Expired; renewals are bounded.
ListOutcome FetchUserGameList(Dialog& dialog) {
  return RunListRequest([&] { return UserInfoRequest(dialog.Service(), dialog.Token.Get(), TimeStamp()); },
                        [&] { return RenewToken(dialog); },
                        [&](std::vector<std::int32_t> ids) { dialog.SetUserGameList(std::move(ids)); });
}

}  // namespace

std::int32_t Login(Dialog& dialog, const std::string& account, const std::string& password, bool remember) {
  dialog.RememberLogin = remember;
  dialog.UserName.Set(account);
  const std::string digest = dialog.PasswordDigest.Get();
  // For example, a stored 32-digit digest shows as its first 19 characters, and typing exactly
  // those keeps the stored digest while anything else is hashed as a new password. With no digest,
  // shown is "", so an empty password keeps the empty digest.
  const std::string shown = digest.substr(0, std::min(kShownDigestLength, digest.size()));
  if (password != shown) {
    dialog.PasswordDigest.Set(Md5Hex(password));
  }
  dialog.StartWorker([&dialog] { LoginWorker(dialog); });
  return 0;
}

std::int32_t Ready(Dialog& dialog) {
  const bool remember = dialog.RememberLogin;
  // The digest goes to the page only when the login is remembered; otherwise the password field
  // gets an empty string.
  page::SetLoginInfo(dialog, remember, dialog.UserName.Get(), remember ? dialog.PasswordDigest.Get() : std::string());
  return 0;
}

std::int32_t RequestLogin(Dialog& dialog, const std::string& account, const std::string& digest) {
  // Cleared first, so a failed exchange leaves no token from an earlier sign-in.
  dialog.Token.Set({});
  dialog.RefreshToken.Set({});
  const TokenAnswer answer =
      DecodeTokenAnswer(SendRequest(LoginRequest(dialog.Service(), account, digest, TimeStamp())));
  if (!answer.status) {
    return 0;
  }
  if (*answer.status != 1) {
    return *answer.status;
  }
  // A token without a refresh token is still stored, but the result is then 0.
  if (answer.token) {
    dialog.Token.Set(*answer.token);
  }
  if (!answer.token || !answer.refreshToken) {
    return 0;
  }
  dialog.RefreshToken.Set(*answer.refreshToken);
  return 1;
}

std::string LoginErrorKey(std::int32_t code) {
  switch (code) {
    case 1:
      return {};
    case 0:
    case -1:
    case -2:
    case -3:
    case -4:
    case -7:
    case -8:
    case -9:
      // For example, -3 becomes "loginerr3" and 0 becomes "loginerr0".
      return "loginerr" + std::to_string(-code);
    case kLoginUserInfoFailed:
      return "usererr1";
    case kLoginListExpired:
      return "loginerr103";
    default:
      // Every other code, including kLoginMissingInput (-102), gives "loginerr102".
      return "loginerr102";
  }
}

void ShowLoginError(Dialog& dialog, std::int32_t code) {
  const std::string key = LoginErrorKey(code);
  if (key.empty()) {
    return;
  }
  page::SetLoginingMsg(dialog, key.c_str());
  page::ShowReturn(dialog, key.c_str());
}

void LoginWorker(Dialog& dialog) {
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const std::string account = dialog.UserName.Get();
  const std::string digest = dialog.PasswordDigest.Get();
  if (account.empty() || digest.empty()) {
    ShowLoginError(dialog, kLoginMissingInput);
    return;
  }
  const std::int32_t result = RequestLogin(dialog, account, digest);
  if (result != 1) {
    ShowLoginError(dialog, result);
    return;
  }
  // Only Ok goes on; Expired and every other outcome end the login with their own error key.
  switch (FetchUserGameList(dialog)) {
    case ListOutcome::Ok:
      break;
    case ListOutcome::Expired:
      ShowLoginError(dialog, kLoginListExpired);
      return;
    default:
      ShowLoginError(dialog, kLoginUserInfoFailed);
      return;
  }
  // A config.ini that cannot be written must not keep the player out.
  SaveLogin(dialog.WorkFolder(), dialog.RememberLogin, account, digest);
  LoadLibraryFile(dialog);
  dialog.Page().LoadPage(kMainPage);
}

}  // namespace orvanta
