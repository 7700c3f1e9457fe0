#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvanta::devservice {

// The `status` values of a User/login answer.
inline constexpr int kLoginOk = 1;
inline constexpr int kLoginUnknownAccount = -1;
inline constexpr int kLoginWrongPassword = -2;
inline constexpr int kLoginDisabled = -3;
inline constexpr int kLoginMalformed = -4;
inline constexpr int kLoginStaleTime = -7;
inline constexpr int kLoginWrongSign = -8;
inline constexpr int kLoginNotVerified = -9;

struct Account {
  std::string name;
  // Md5Hex of the password, as the client sends it.
  std::string passwordMd5;
  // The login status given after a correct password: 1, or -3, -4, -9 for the
  // demo accounts that show those answers.
  int state = kLoginOk;
  // The player's list before the account's first change.
  std::vector<int> initialGameList;
};

// The demo accounts, read from "accounts.json" in the data folder.
class Accounts {
 public:
  static std::optional<Accounts> Load(const std::filesystem::path& file, std::string& problem);

  // The login status for this name and password digest.
  [[nodiscard]] int CheckLogin(std::string_view name, std::string_view passwordMd5) const;
  [[nodiscard]] bool Exists(std::string_view name) const;
  [[nodiscard]] const std::vector<Account>& All() const { return accounts_; }

 private:
  std::vector<Account> accounts_;
};

}  // namespace orvanta::devservice
