// Signing in, staying remembered, a second start, and logging off, as the
// player meets them.
#include <gtest/gtest.h>

#include <boost/property_tree/ptree.hpp>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "service/md5.h"
#include "settings/ini_text.h"
#include "tests/scenarios/scenario_fixture.h"

namespace orvanta::test {
namespace {

namespace fs = std::filesystem;

using SignInScenario = ScenarioTest;

boost::property_tree::ptree Config(const fs::path& folder) {
  return ReadIniFile(folder / "config.ini").value_or(boost::property_tree::ptree{});
}

// The password digest the client sent with its last login.
std::string LastLoginDigest(DevService& service) {
  std::string digest;
  for (const ReceivedRequest& request : service.Requests()) {
    if (request.path == "/User/login") {
      digest = request.Param("password").value_or("");
    }
  }
  return digest;
}

TEST_F(SignInScenario, AWrongPasswordIsShownThenTheRightOneOpensTheAccountsGamesAndLogOffReturns) {
  const std::unique_ptr<ClientWindow> window = Open();
  ASSERT_TRUE(window);
  ASSERT_TRUE(window->WaitForPage("login"));
  window->Type("#username", std::string(kDemoAccount.name));
  window->Type("#passwd", "not-the-password");
  window->Click("#enter");
  ASSERT_TRUE(window->WaitFor("!document.getElementById('return').hidden"));
  EXPECT_EQ(window->Text("#loginingMsg"), Language(0, "loginerr2"));
  EXPECT_FALSE(window->Shown("#login"));
  EXPECT_EQ(RequestCount("/User/info"), 0);

  // Back to the form, which still holds what was typed.
  window->Click("#return");
  ASSERT_TRUE(window->WaitFor("!document.getElementById('login').hidden"));
  EXPECT_EQ(window->Property("#username", "value"), Quoted(std::string(kDemoAccount.name)));
  window->Type("#passwd", std::string(kDemoAccount.password));
  window->Click("#enter");
  ASSERT_TRUE(window->WaitForPage("main"));
  ASSERT_TRUE(window->WaitFor("document.querySelectorAll('#items .GameEx').length === 1"));
  EXPECT_EQ(ShownList(*window), std::vector<int>{kSplitGameId});
  EXPECT_EQ(window->Text(EntryOf(kSplitGameId) + " span"), "Star Harbor");
  EXPECT_EQ(window->Text(EntryOf(0) + " span"), Language(0, "GameNews"));
  EXPECT_EQ(window->Text("#homepage"), Language(0, "HomeText"));
  EXPECT_EQ(RequestCount("/User/login"), 2);
  EXPECT_EQ(RequestCount("/User/info"), 1);
  EXPECT_EQ(LastLoginDigest(service_), Md5Hex(kDemoAccount.password));

  // Not remembered: the name is kept, the password is not.
  const boost::property_tree::ptree config = Config(Work());
  EXPECT_EQ(config.get<std::string>("User.Save", ""), "false");
  EXPECT_EQ(config.get<std::string>("User.Name", ""), kDemoAccount.name);
  EXPECT_EQ(config.get<std::string>("User.Passwd", "?"), "");

  // The settings menu's log-off leads back to the login form.
  window->Click("#Setting");
  ASSERT_TRUE(window->WaitFor("!document.getElementById('SettingMenu').hidden"));
  EXPECT_EQ(window->Text("#LogOff"), Language(0, "LogOff"));
  window->Click("#LogOff");
  ASSERT_TRUE(window->WaitForPage("login"));
  ASSERT_TRUE(window->WaitFor("document.getElementById('username').value !== ''"));
  EXPECT_EQ(window->Property("#username", "value"), Quoted(std::string(kDemoAccount.name)));
  EXPECT_EQ(window->Property("#passwd", "value"), "\"\"");
  EXPECT_EQ(window->Property("#remember", "checked"), "false");
  EXPECT_TRUE(window->Close());
}

TEST_F(SignInScenario, ARememberedLoginFillsTheFormOfTheNextStartAndASecondStartLeavesTheFirstAlone) {
  std::unique_ptr<ClientWindow> window = Open();
  ASSERT_TRUE(window);
  ASSERT_NO_FATAL_FAILURE(SignIn(*window, kDemoAccount, true));
  // The digest is kept, in protected form only.
  const boost::property_tree::ptree config = Config(Work());
  EXPECT_EQ(config.get<std::string>("User.Save", ""), "true");
  const std::string stored = config.get<std::string>("User.Passwd", "");
  EXPECT_FALSE(stored.empty());
  EXPECT_EQ(stored.find(Md5Hex(kDemoAccount.password)), std::string::npos);

  // A second start ends at once with 0 and opens no window; the first goes on.
  const pid_t second = Start();
  EXPECT_EQ(WaitForExit(second), 0);
  EXPECT_FALSE(NextWindow(std::chrono::seconds(0)));
  EXPECT_EQ(ShownList(*window), std::vector<int>{kSplitGameId});
  window->Click(EntryOf(kSplitGameId));
  EXPECT_TRUE(window->WaitFor("document.querySelector('.GamePage3').offsetParent !== null"));
  EXPECT_TRUE(window->Close());

  // The next start comes with the form filled: the remembered name and the
  // first 19 characters of the digest, the sign-in button focused.
  window = Open();
  ASSERT_TRUE(window);
  ASSERT_TRUE(window->WaitForPage("login"));
  ASSERT_TRUE(window->WaitFor("document.getElementById('passwd').value !== ''"));
  EXPECT_EQ(window->Property("#username", "value"), Quoted(std::string(kDemoAccount.name)));
  EXPECT_EQ(window->Property("#passwd", "value"), Quoted(Md5Hex(kDemoAccount.password).substr(0, 19)));
  EXPECT_EQ(window->Property("#remember", "checked"), "true");
  EXPECT_TRUE(window->WaitFor("document.activeElement === document.getElementById('enter')"));

  // Signing in as it is sends the remembered digest.
  window->Click("#enter");
  ASSERT_TRUE(window->WaitForPage("main"));
  ASSERT_TRUE(window->WaitFor("document.querySelectorAll('#items .GameEx').length === 1"));
  EXPECT_EQ(ShownList(*window), std::vector<int>{kSplitGameId});
  EXPECT_EQ(LastLoginDigest(service_), Md5Hex(kDemoAccount.password));
  EXPECT_TRUE(window->Close());
}

}  // namespace
}  // namespace orvanta::test
