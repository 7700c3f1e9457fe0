/*
 * Reads and updates config.ini and reads cyberbar.ini. Start-up creates config.ini when it is
 * absent, then reads the language and the remembered login. The update functions re-read the
 * current file, change only their own keys and write the whole tree back, so other keys survive.
 * The stored password goes through the platform's data protection: SaveLogin protects the digest,
 * DecodeStoredPassword unprotects it, and a value of 32 hexadecimal digits is taken as it is.
 */
#include "settings/config_file.h"

#include <algorithm>
#include <boost/property_tree/ptree.hpp>
#include <cctype>
#include <optional>

#include "platform/data_protection.h"
#include "settings/ini_text.h"

namespace orvanta {

namespace pt = boost::property_tree;

namespace {

// Hex digits of either case count, so an upper-case digest and a lower-case one are both taken as
// plain.
bool IsPlainDigest(const std::string& text) {
  return text.size() == 32 &&
         std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

void EnsureConfigExists(const std::filesystem::path& file) {
  std::error_code error;
  // A file known to exist is left alone; in every other case a tree holding only Language.ID=0 is
  // written.
  if (std::filesystem::exists(file, error) && !error) {
    return;
  }
  pt::ptree tree;
  tree.put("Language.ID", 0);
  WriteIniFile(file, tree);
}

void ReadUserSection(const pt::ptree& tree, StartupSettings& settings) {
  const auto save = tree.get_optional<bool>("User.Save");
  const auto name = tree.get_optional<std::string>("User.Name");
  const auto passwd = tree.get_optional<std::string>("User.Passwd");
  // All three keys must be present and parse, Save as a bool, or the whole section is ignored and
  // the defaults stay.
  if (!save || !name || !passwd) {
    return;
  }
  settings.RememberLogin = *save;
  settings.UserName = *name;
  settings.PasswordDigest = DecodeStoredPassword(*passwd);
}

void ReadCyberbar(const std::filesystem::path& file, StartupSettings& settings) {
  std::error_code error;
  if (!std::filesystem::exists(file, error)) {
    return;
  }
  // The file's presence alone marks a cyberbar; an unreadable file or a missing ID leaves
  // CyberbarId at 0.
  settings.IsCyberbar = true;
  if (const std::optional<pt::ptree> tree = ReadIniFile(file)) {
    settings.CyberbarId = tree->get_optional<int>("Cyberbar.ID").value_or(0);
  }
}

// config.ini as it is now; a missing or unreadable file counts as empty, since
// start-up already ignored what it held.
pt::ptree ReadConfigForUpdate(const std::filesystem::path& file) {
  return ReadIniFile(file).value_or(pt::ptree());
}

}  // namespace

std::string DecodeStoredPassword(const std::string& stored) {
  if (stored.empty() || IsPlainDigest(stored)) {
    return stored;
  }
  // A value that cannot be unprotected gives an empty digest, the same as no stored password.
  return UnprotectData(stored).value_or("");
}

StartupSettings LoadStartupSettings(const std::filesystem::path& folder) {
  StartupSettings settings;
  const std::filesystem::path config = folder / kConfigFile;
  EnsureConfigExists(config);
  if (const std::optional<pt::ptree> tree = ReadIniFile(config)) {
    settings.LanguageId = tree->get_optional<int>("Language.ID").value_or(0);
    ReadUserSection(*tree, settings);
  }
  ReadCyberbar(folder / kCyberbarFile, settings);
  return settings;
}

bool ChangeLanguage(const std::filesystem::path& folder, int languageId) {
  const std::filesystem::path config = folder / kConfigFile;
  pt::ptree tree = ReadConfigForUpdate(config);
  tree.put("Language.ID", languageId);
  return WriteIniFile(config, tree);
}

bool SaveLogin(const std::filesystem::path& folder, bool remember, const std::string& userName,
               const std::string& passwordDigest) {
  const std::filesystem::path config = folder / kConfigFile;
  pt::ptree tree = ReadConfigForUpdate(config);
  std::string stored;
  // Nothing is protected when the login is not remembered, so Passwd is written empty while the
  // name is stored either way.
  if (remember && !passwordDigest.empty()) {
    stored = ProtectData(passwordDigest).value_or("");
  }
  tree.put("User.Save", remember);
  tree.put("User.Name", userName);
  tree.put("User.Passwd", stored);
  return WriteIniFile(config, tree);
}

}  // namespace orvanta
