/*
 * Reads the demo accounts from a JSON file into a list and answers login checks against that list.
 * Load needs one JSON object with an "accounts" array, and it rejects the whole file if any entry
 * fails. CheckLogin first screens the format of the name and digest, then finds the account by
 * exact name, compares the digest, and only then hands back the account's stored state. Exists
 * uses the same exact name comparison.
 */
#include "tools/devservice/accounts.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "tools/devservice/json_text.h"

namespace orvanta::devservice {
namespace {

constexpr std::size_t kMaxAccountNameBytes = 64;

// A digest counts only if it is exactly 32 characters of digits and upper-case A to F, so
// lower-case hex text is malformed.
bool IsPasswordDigest(std::string_view text) {
  return text.size() == 32 &&
         std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); });
}

// Names are 1 to 64 bytes with no control byte (below 0x20, or 0x7f). Bytes above 0x7f pass, so
// multi-byte UTF-8 names are accepted.
bool IsAccountName(std::string_view name) {
  return !name.empty() && name.size() <= kMaxAccountNameBytes && std::none_of(name.begin(), name.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
  });
}

}  // namespace

std::optional<Accounts> Accounts::Load(const std::filesystem::path& file, std::string& problem) {
  std::ifstream in(file, std::ios::binary);
  const std::optional<Json> root = ParseJsonObject({std::istreambuf_iterator<char>(in), {}});
  if (!root || !root->contains("accounts") || !(*root)["accounts"].is_array()) {
    problem = file.string() + ": missing or not an object with an \"accounts\" array";
    return std::nullopt;
  }
  Accounts accounts;
  try {
    for (const Json& entry : (*root)["accounts"]) {
      Account account;
      account.name = entry.at("name").get<std::string>();
      account.passwordMd5 = entry.at("password_md5").get<std::string>();
      // "state" and "game_list" are optional and default to kLoginOk and an empty list. A member
      // that is present with the wrong type throws, and the catch below turns that into a refusal.
      account.state = entry.value("state", kLoginOk);
      account.initialGameList = entry.value("game_list", std::vector<int>());
      accounts.accounts_.push_back(std::move(account));
    }
  } catch (const Json::exception&) {
    problem = file.string() + ": an account lacks \"name\" or \"password_md5\", or has a member of the wrong type";
    return std::nullopt;
  }
  return accounts;
}

int Accounts::CheckLogin(std::string_view name, std::string_view passwordMd5) const {
  // The format is checked before the lookup, so a malformed request gets kLoginMalformed even when
  // the name exists.
  if (!IsAccountName(name) || !IsPasswordDigest(passwordMd5)) {
    return kLoginMalformed;
  }
  // If names repeat, the first matching entry decides the answer.
  const auto it = std::find_if(accounts_.begin(), accounts_.end(), [&](const Account& a) { return a.name == name; });
  if (it == accounts_.end()) {
    return kLoginUnknownAccount;
  }
  if (it->passwordMd5 != passwordMd5) {
    return kLoginWrongPassword;
  }
  // The stored state is returned only after the digest matches, so a disabled account with a wrong
  // password still answers kLoginWrongPassword.
  return it->state;
}

bool Accounts::Exists(std::string_view name) const {
  return std::any_of(accounts_.begin(), accounts_.end(), [&](const Account& a) { return a.name == name; });
}

}  // namespace orvanta::devservice
