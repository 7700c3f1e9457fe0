#pragma once

#include <filesystem>
#include <string>

namespace orvanta {

inline constexpr const char* kConfigFile = "config.ini";
inline constexpr const char* kCyberbarFile = "cyberbar.ini";

// What start-up reads from config.ini and cyberbar.ini, with the defaults of a
// first start.
struct StartupSettings {
  int LanguageId = 0;
  bool RememberLogin = false;
  std::string UserName;
  // The password digest (32 upper-case hexadecimal digits) or empty.
  std::string PasswordDigest;
  bool IsCyberbar = false;
  int CyberbarId = 0;
};

// Start-up load from the files in `folder`: creates config.ini with
// [Language] ID=0 when it is missing, reads Language.ID, then the User section
// (Save, Name and Passwd succeed or fail together), then cyberbar.ini when it
// exists. Missing or unreadable values take their defaults.
StartupSettings LoadStartupSettings(const std::filesystem::path& folder);

// Stores a new language row for the next start; the rest of config.ini stays.
bool ChangeLanguage(const std::filesystem::path& folder, int languageId);

// After a successful login: User.Save, User.Name and User.Passwd (the digest in
// its protected form when remembered, else empty). The digest is never written in
// the clear: when it cannot be protected, Passwd is written empty.
bool SaveLogin(const std::filesystem::path& folder, bool remember, const std::string& userName,
               const std::string& passwordDigest);

// The stored User.Passwd text as a digest: 32 hexadecimal digits from an earlier
// release are taken as they are; anything else is unprotected, or gives "".
std::string DecodeStoredPassword(const std::string& stored);

}  // namespace orvanta
