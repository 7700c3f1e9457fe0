/*
 * Tests Login and Ready against the stub service of ServiceFixture, reading what they told the
 * page from the PageRecorder. Login works on worker threads, so each test waits for a page event
 * and then calls WaitForWorkers before reading state. A failure shows SetLoginingMsg with an error
 * key and then ShowReturn; a success ends with LoadPage of the main page.
 */
#include "signin/login.h"

#include <gtest/gtest.h>

#include "service/md5.h"
#include "settings/config_file.h"
#include "support/service_fixture.h"

namespace orvanta {
namespace {

using LoginTest = test::ServiceFixture;

// Returns the first argument of the first event with this name as text, or empty text if no such
// event exists.
std::string Text(const test::PageRecorder& page, const std::string& name) {
  for (const auto& event : page.Events()) {
    if (event.name == name) {
      return test::TextOf(event.arguments.front());
    }
  }
  return {};
}

TEST_F(LoginTest, EachFailureShowsItsKeyAndTheReturnButton) {
  struct Case {
    std::string account;
    std::string password;
    const char* key;
  };
  const Case cases[] = {
      {"nobody", "x", "loginerr1"},
      {std::string(test::kDemoAccount.name), "wrong", "loginerr2"},
      {std::string(test::kDisabledAccount.name), std::string(test::kDisabledAccount.password), "loginerr3"},
      {std::string(test::kMalformedAccount.name), std::string(test::kMalformedAccount.password), "loginerr4"},
      {std::string(test::kUnverifiedAccount.name), std::string(test::kUnverifiedAccount.password), "loginerr9"},
      {std::string(test::kDemoAccount.name), "", "loginerr102"},
      {"", "x", "loginerr102"},
  };
  for (const Case& c : cases) {
    page_.Clear();
    // Cleared so that no digest remembered from an earlier case can stand in for the typed
    // password.
    dialog_->PasswordDigest.Set({});
    Login(*dialog_, c.account, c.password, false);
    ASSERT_TRUE(page_.WaitFor("ShowReturn")) << c.account;
    // Waiting for the workers keeps a late event from one case from leaking into the next after
    // Clear.
    dialog_->WaitForWorkers();
    EXPECT_EQ(page_.Names(), (std::vector<std::string>{"SetLoginingMsg", "ShowReturn"})) << c.account;
    EXPECT_EQ(Text(page_, "SetLoginingMsg"), c.key) << c.account;
  }
  // Neither empty input made a request.
  EXPECT_EQ(RequestCount("/User/login"), 5);
}

TEST_F(LoginTest, AWrongSignatureIsRefused) {
  ServiceSettings wrongKey = Settings();
  wrongKey.SignKey = "ffffffffffffffffffffffffffffffff";
  // A second Dialog that signs with another key shares page_; the service refuses its signature
  // with loginerr8.
  Dialog other(page_, wrongKey, work_.path());
  Login(other, std::string(test::kDemoAccount.name), std::string(test::kDemoAccount.password), false);
  other.WaitForWorkers();
  EXPECT_EQ(Text(page_, "SetLoginingMsg"), "loginerr8");
}

TEST_F(LoginTest, SuccessSavesTheChoiceLoadsTheLibraryAndShowsTheMainPage) {
  LoadStartupSettings(work_.path());  // start-up creates config.ini
  // With remember on, success saves the name and digest, loads the library into UserGameList and
  // writes mygamelist.json.
  Login(*dialog_, std::string(test::kDemoAccount.name), std::string(test::kDemoAccount.password), true);
  ASSERT_TRUE(page_.WaitFor("LoadPage this://app/main/main.html"));
  dialog_->WaitForWorkers();
  EXPECT_EQ(dialog_->UserGameList(), std::vector<std::int32_t>{test::kSplitGameId});
  EXPECT_FALSE(dialog_->Token.Get().empty());
  EXPECT_FALSE(dialog_->RefreshToken.Get().empty());
  EXPECT_TRUE(std::filesystem::exists(work_ / "mygamelist.json"));

  const std::string digest = Md5Hex(test::kDemoAccount.password);
  const std::string config = test::ReadFile(work_ / "config.ini");
  EXPECT_EQ(config.find(digest), std::string::npos) << "the digest is stored protected only";
  const StartupSettings saved = LoadStartupSettings(work_.path());
  EXPECT_TRUE(saved.RememberLogin);
  EXPECT_EQ(saved.UserName, test::kDemoAccount.name);
  EXPECT_EQ(saved.PasswordDigest, digest);

  page_.Clear();
  dialog_->PasswordDigest.Set(digest);
  // Signing in again with remember off rewrites the User section with Save=false and an empty
  // Passwd.
  Login(*dialog_, std::string(test::kDemoAccount.name), std::string(test::kDemoAccount.password), false);
  ASSERT_TRUE(page_.WaitFor("LoadPage this://app/main/main.html"));
  dialog_->WaitForWorkers();
  EXPECT_EQ(test::ReadFile(work_ / "config.ini"),
            "[Language]\r\nID=0\r\n\r\n[User]\r\nSave=false\r\nName=demo\r\nPasswd=\r\n\r\n");
}

TEST_F(LoginTest, OnlyTheShownPrefixOfARememberedDigestReusesIt) {
  const std::string digest = Md5Hex(test::kDemoAccount.password);
  dialog_->PasswordDigest.Set(digest);
  // A password equal to the first 19 characters of the remembered digest reuses that digest; 18
  // characters are taken as a new password and hashed, replacing it.
  Login(*dialog_, std::string(test::kDemoAccount.name), digest.substr(0, 19), true);
  ASSERT_TRUE(page_.WaitFor("LoadPage this://app/main/main.html"));
  dialog_->WaitForWorkers();
  EXPECT_EQ(dialog_->PasswordDigest.Get(), digest);

  Login(*dialog_, std::string(test::kDemoAccount.name), digest.substr(0, 18), true);
  dialog_->WaitForWorkers();
  EXPECT_EQ(dialog_->PasswordDigest.Get(), Md5Hex(digest.substr(0, 18)));
}

TEST_F(LoginTest, ARefusedTokenIsRenewedOnceAndAFailedRenewalEndsTheLogin) {
  // count = 1 rejects one /User/info call, so the token is renewed once and the info request
  // retried: 2 info requests and 1 refresh.
  service_.SetFault({.path = "/User/info", .kind = "token_rejected", .count = 1});
  Login(*dialog_, std::string(test::kDemoAccount.name), std::string(test::kDemoAccount.password), false);
  ASSERT_TRUE(page_.WaitFor("LoadPage this://app/main/main.html"));
  dialog_->WaitForWorkers();
  EXPECT_EQ(RequestCount("/User/info"), 2);
  EXPECT_EQ(RequestCount("/User/refresh"), 1);

  page_.Clear();
  service_.SetFault({.path = "/User/info", .kind = "token_rejected", .count = 1});
  // With the renewal failing as well, the login ends with loginerr103.
  service_.SetFault({.path = "/User/refresh", .kind = "refresh_fail", .count = 1});
  Login(*dialog_, std::string(test::kDemoAccount.name), std::string(test::kDemoAccount.password), false);
  ASSERT_TRUE(page_.WaitFor("ShowReturn"));
  EXPECT_EQ(Text(page_, "SetLoginingMsg"), "loginerr103");
}

TEST_F(LoginTest, ReadyFillsTheFormFromTheRememberedSignIn) {
  dialog_->UserName.Set("demo");
  dialog_->PasswordDigest.Set("90DAD17FCFF9DC007EECF3757E79146E");
  dialog_->RememberLogin = false;
  // Each call sends one event with the remember flag, the name and the password field; the field
  // holds the digest only when RememberLogin is on.
  Ready(*dialog_);
  dialog_->RememberLogin = true;
  Ready(*dialog_);
  const auto events = page_.Events();
  ASSERT_EQ(events.size(), 2U);
  EXPECT_EQ(events[0].arguments, (std::vector<ScriptValue>{false, Utf8Text{"demo"}, Utf8Text{""}}));
  EXPECT_EQ(events[1].arguments[2], ScriptValue{Utf8Text{"90DAD17FCFF9DC007EECF3757E79146E"}});
}

}  // namespace
}  // namespace orvanta
