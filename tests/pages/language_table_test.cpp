/*
 * Checks the pages' language table through ReadLanguageTable, which the fixture calls in SetUp, so
 * a malformed file fails every test before its body runs. The tests require exactly eight rows
 * named "0" to "7", each holding every key of kEnglish in that order with no empty text. Row 2
 * must equal kEnglish and row 0 must match kChinese for the failure texts. Every row must keep the
 * English placeholders, fill under Boost.Format with the program's argument lists, and underline
 * the forgotten-password link.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <boost/format.hpp>
#include <map>
#include <string>
#include <vector>

#include "tests/pages/language_table.h"

namespace orvanta {
namespace {

using test::LanguageRow;

// The keys in the table's order with their English texts (row 2), which the
// program's messages and the pages rely on word for word.
const std::vector<std::pair<std::string, std::string>> kEnglish = {
    {"none", "none"},
    {"enter", "Login"},
    {"create", "Create Account"},
    {"forget-password", "<u>Forgot Password?</u>"},
    {"remember-password", "Remember Password"},
    {"account", "Account"},
    {"password", "Password"},
    {"change-success", "Switch successful, please restart the program!"},
    {"change-language", "Switch Language"},
    {"remind", "Reminder"},
    {"return", "Re-Login"},
    {"logining", "Verifying account and password..."},
    {"loginerr0", "Connection failed!"},
    {"loginerr1", "Incorrect account or password!"},
    {"loginerr2", "Incorrect password!"},
    {"loginerr3", "The current account has been disabled!"},
    {"loginerr4", "Incorrect account or password format!"},
    {"loginerr7", "Timestamp timeout!"},
    {"loginerr8", "Signature failed!"},
    {"loginerr9", "loginerr9"},
    {"loginerr102", "Please enter the correct account and password!"},
    {"loginerr103", "Login information is invalid, please log in again!"},
    {"GameNews", "Game News"},
    {"GameStart", "Start Game"},
    {"Download", "Download"},
    {"UpdateMsg", "Updating..."},
    {"UpdateFaild", "Update failed, please reopen!"},
    {"usererr1", "Failed to retrieve user information!"},
    {"GameDownLoad", "Download"},
    {"DownloadMsg", "File %d/%d: %d%% remaining %d files %d/%d speed: %d/S remaining time: %dS"},
    {"Installing", "Installing..."},
    {"InstallMsg", "Installing file:%d/%d"},
    {"Installerr", "Installation failed!"},
    {"Directory", "Directory"},
    {"ListRemove", "Remove from List"},
    {"GameUninstall", "Uninstall"},
    {"SelectInstallPath", "Please select the installation path!"},
    {"SelectGamePath", "Please select the game path!"},
    {"HomeText", "Home"},
    {"ShopText", "Shop"},
    {"FailedLoad", "Failed to load game!"},
    {"OperationFailed", "Operation Failed"},
    {"InformationExpiration", "Login information has expired. Please log in again!"},
    {"AddSuccess", "Add success"},
    {"Exit", "Exit"},
    {"ShowWindow", "Show Window"},
    {"CheckFile", "Check File: %s"},
    {"CustomerText", "Contact Customer Service"},
    {"RechargeText", "Recharge Center"},
    {"SettingText", "Settings"},
    {"LogOff", "Log Off"},
    {"AddGameSelf", "Manually Add Game"},
    {"UserAgreement", "I have read and agree to the user agreement"},
};

// Row 0's texts that the program's failure messages show.
const std::map<std::string, std::string> kChinese = {
    {"loginerr0", "连接失败!"},
    {"loginerr1", "账号或密码错误!"},
    {"loginerr2", "密码不正确!"},
    {"loginerr3", "当前账号已被禁用!"},
    {"loginerr4", "账号或密码格式有误!"},
    {"loginerr7", "时间戳超时!"},
    {"loginerr8", "签名失败!"},
    {"loginerr9", "未进行实名认证，请到官网个人中心先进行实名!"},
    {"loginerr102", "请输入正确的账号及密码!"},
    {"loginerr103", "登录信息失效,请重新登录!"},
    {"usererr1", "用户信息获取失败!"},
    {"UpdateFaild", "更新失败,请重新打开!"},
    {"Installerr", "安装失败!"},
    {"FailedLoad", "加载游戏失败!"},
    {"OperationFailed", "操作失败"},
    {"InformationExpiration", "登录信息过期,请重新登录!"},
    {"UpdateMsg", "更新中..."},
};

// The placeholders of a text in order ("d", "s", "%"); any other use of '%'
// shows as "?".
std::vector<std::string> Placeholders(const std::string& text) {
  // Each '%' also consumes the character after it, so "%%" counts once as "%" and is not read as
  // two markers. Example: "%d%% %x" gives {"d", "%", "?"}.
  std::vector<std::string> found;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      continue;
    }
    // A '%' at the very end has no next character and is recorded as "?".
    const char next = i + 1 < text.size() ? text[i + 1] : '\0';
    found.emplace_back(next == 'd' || next == 's' || next == '%' ? std::string(1, next) : "?");
    ++i;
  }
  return found;
}

class LanguageTable : public ::testing::Test {
 protected:
  // Reads the source file under ORVANTA_PAGES_DIR; a read or parse error throws here and fails the
  // test in setup.
  void SetUp() override { rows_ = test::ReadLanguageTable(ORVANTA_PAGES_DIR "/language.tis"); }
  std::vector<LanguageRow> rows_;
};

TEST_F(LanguageTable, HasEightRowsWithEveryKeyInOrder) {
  // Asserted first so the loop below, and the fixed row indexes in later tests, never read past
  // the rows.
  ASSERT_EQ(rows_.size(), 8U);
  std::vector<std::string> keys;
  for (const auto& [key, text] : kEnglish) {
    keys.push_back(key);
  }
  for (std::size_t r = 0; r < rows_.size(); ++r) {
    SCOPED_TRACE("row " + rows_[r].name);
    // Rows must be named "0" to "7" in file order, so the index r and the name always agree.
    EXPECT_EQ(rows_[r].name, std::to_string(r));
    std::vector<std::string> rowKeys;
    for (const auto& [key, text] : rows_[r].texts) {
      rowKeys.push_back(key);
      EXPECT_FALSE(text.empty()) << key;
    }
    // The whole key list is compared, so a missing, extra or reordered key in any row fails here.
    EXPECT_EQ(rowKeys, keys);
  }
}

TEST_F(LanguageTable, EnglishAndTheChineseFailureTextsAreTheProgramsOwn) {
  ASSERT_EQ(rows_.size(), 8U);
  for (const auto& [key, text] : kEnglish) {
    // Text throws std::out_of_range for a missing key, which also fails the test.
    EXPECT_EQ(rows_[2].Text(key), text) << key;
  }
  for (const auto& [key, text] : kChinese) {
    EXPECT_EQ(rows_[0].Text(key), text) << key;
  }
}

TEST_F(LanguageTable, EveryRowHasTheEnglishPlaceholdersInTheirOrder) {
  // DownloadMsg's English text has eight %d and one %% in this order. Every key not listed here
  // must contain no '%' at all, because the lookup below then expects an empty list.
  const std::map<std::string, std::vector<std::string>> expected = {
      {"DownloadMsg", {"d", "d", "d", "%", "d", "d", "d", "d", "d"}},
      {"CheckFile", {"s"}},
      {"InstallMsg", {"d", "d"}},
  };
  for (const LanguageRow& row : rows_) {
    for (const auto& [key, text] : row.texts) {
      const auto place = expected.find(key);
      const std::vector<std::string> want = place != expected.end() ? place->second : std::vector<std::string>{};
      EXPECT_EQ(Placeholders(text), want) << "row " << row.name << ", key " << key << ": " << text;
    }
  }
}

// The program fills these texts with Boost.Format; a text it cannot fill would
// fail on a download's progress thread.
TEST_F(LanguageTable, EveryFormatTextFillsWithTheProgramsArguments) {
  // Boost.Format throws when the number of arguments fed does not match the directives, so a row
  // with one more or one fewer %d fails here. With row 2, DownloadMsg fills to "File 2/3: 66%
  // remaining 1 files 150MB/300MB speed: 2MB/S remaining time: 74S". The string arguments go into
  // %d directives.
  for (const LanguageRow& row : rows_) {
    SCOPED_TRACE("row " + row.name);
    const std::string download =
        (boost::format(row.Text("DownloadMsg")) % 2 % 3 % 66 % 1 % "150MB" % "300MB" % "2MB" % 74).str();
    EXPECT_THAT(download, ::testing::AllOf(::testing::HasSubstr("2/3"), ::testing::HasSubstr("66%"),
                                           ::testing::HasSubstr("150MB/300MB"), ::testing::HasSubstr("2MB/S"),
                                           ::testing::HasSubstr("74S")));
    // CheckFile takes exactly one argument and InstallMsg exactly two, matching the placeholders
    // required above.
    EXPECT_THAT((boost::format(row.Text("CheckFile")) % "game.z01").str(), ::testing::HasSubstr("game.z01"));
    EXPECT_THAT((boost::format(row.Text("InstallMsg")) % 11 % 40).str(), ::testing::HasSubstr("11/40"));
  }
}

TEST_F(LanguageTable, TheForgottenPasswordLinkIsUnderlinedInEveryRow) {
  for (const LanguageRow& row : rows_) {
    const std::string& text = row.Text("forget-password");
    // Both ends are checked, so any text before "<u>" or after "</u>" fails.
    EXPECT_TRUE(text.starts_with("<u>") && text.ends_with("</u>")) << "row " << row.name << ": " << text;
  }
}

}  // namespace
}  // namespace orvanta
