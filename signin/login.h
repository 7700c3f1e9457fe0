#pragma once

#include <cstdint>
#include <string>

#include "library/dialog.h"

namespace orvanta {

// Login result codes beyond the service's own statuses.
inline constexpr std::int32_t kLoginUserInfoFailed = -101;
inline constexpr std::int32_t kLoginMissingInput = -102;
inline constexpr std::int32_t kLoginListExpired = -103;

// The login page's Login call: takes the typed account, password (both UTF-8)
// and the remember choice, and starts the login worker. A password equal to the
// 19 characters the page shows of a remembered digest keeps that digest.
std::int32_t Login(Dialog& dialog, const std::string& account, const std::string& password, bool remember);

// The login page is laid out: fill its form from the remembered sign-in.
std::int32_t Ready(Dialog& dialog);

// Signs in, fetches the player's list, saves the login choice, reads the local
// library and loads the main page; failures are shown on the login page.
void LoginWorker(Dialog& dialog);

// The User/login exchange: 1 when signed in, the service's status, or 0 for an
// unreadable answer. Empties both tokens first.
std::int32_t RequestLogin(Dialog& dialog, const std::string& account, const std::string& digest);

// The language key shown for a login result code; empty for 1.
std::string LoginErrorKey(std::int32_t code);
void ShowLoginError(Dialog& dialog, std::int32_t code);

}  // namespace orvanta
