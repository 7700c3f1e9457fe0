/*
 * Tests StartGame and the list operations once the player is signed in. SignedInTest loads the
 * catalogue, signs in the demo player with RequestLogin, sets the list to the split game and
 * clears the request log, so counts cover only the test body. A valid token launches at once,
 * while an expired one is checked, renewed and then launched. A failed renewal tells the player
 * and returns to the login page, and a token that keeps being refused is renewed only a bounded
 * number of times.
 */
#include "signin/token_upkeep.h"

#include <gtest/gtest.h>

#include "library/list_membership.h"
#include "service/md5.h"
#include "signin/login.h"
#include "startup/catalogue.h"
#include "support/service_fixture.h"

namespace orvanta {
namespace {

// Signed in as the demo player with the catalogue loaded.
class SignedInTest : public test::ServiceFixture {
 protected:
  void SetUp() override {
    ASSERT_EQ(CatalogueStep(*dialog_), StepResult::Continue);
    // RequestLogin takes the password digest and returns 1 on success.
    ASSERT_EQ(RequestLogin(*dialog_, std::string(test::kDemoAccount.name), Md5Hex(test::kDemoAccount.password)), 1);
    dialog_->SetUserGameList({test::kSplitGameId});
    service_.ClearRequests();
  }

  std::vector<std::int32_t> launched_;
  // Records launched ids instead of starting a game.
  std::function<void(std::int32_t)> launch_ = [this](std::int32_t id) { launched_.push_back(id); };
};

TEST_F(SignedInTest, StartGameWithAValidTokenLaunchesWithoutRenewal) {
  StartGame(*dialog_, test::kSplitGameId, launch_);
  EXPECT_EQ(launched_, std::vector<std::int32_t>{test::kSplitGameId});
  EXPECT_EQ(RequestCount("/User/refresh"), 0);
}

TEST_F(SignedInTest, StartGameWithAnExpiredTokenRenewsItAndLaunches) {
  const std::string before = dialog_->Token.Get();
  service_.ExpireTokens();
  StartGame(*dialog_, test::kSplitGameId, launch_);
  EXPECT_EQ(launched_, std::vector<std::int32_t>{test::kSplitGameId});
  EXPECT_NE(dialog_->Token.Get(), before);
  EXPECT_EQ(RequestCount("/user/check"), 1);
}

TEST_F(SignedInTest, StartGameAfterAFailedRenewalTellsThePlayerBeforeTheLoginPage) {
  service_.ExpireTokens();
  service_.ExpireRefreshTokens();
  StartGame(*dialog_, test::kSplitGameId, launch_);
  EXPECT_TRUE(launched_.empty());
  EXPECT_EQ(page_.Names(), (std::vector<std::string>{"Msg", "CloseTrayIcon", "LoadPage this://app/login/login.html"}));
  EXPECT_EQ(test::TextOf(page_.Events().front().arguments.front()), "InformationExpiration");
}

// An unreadable check answer is not treated as expiry: there is no launch, no page event and no
// renewal.
TEST_F(SignedInTest, StartGameWithAnUnreadableCheckDoesNothing) {
  service_.SetFault({.path = "/user/check", .kind = "error500"});
  StartGame(*dialog_, test::kSplitGameId, launch_);
  EXPECT_TRUE(launched_.empty());
  EXPECT_TRUE(page_.Events().empty());
  EXPECT_EQ(RequestCount("/User/refresh"), 0);
}

TEST_F(SignedInTest, ListAddOfAListedGameAsksNothing) {
  EXPECT_EQ(ListAdd(*dialog_, test::kSplitGameId), 0);
  EXPECT_EQ(RequestCount("/game/add"), 0);
  EXPECT_EQ(page_.Names(), std::vector<std::string>{"Msg"});
  EXPECT_EQ(test::TextOf(page_.Events().front().arguments.front()), "AddSuccess");
}

// Adding a new game returns 1 and redraws with a clear, one AddUserGameToList per listed game (2
// here), a status refresh and a message; id 999 below draws no row.
TEST_F(SignedInTest, ListChangesRedrawTheListSkippingUnknownIds) {
  ASSERT_EQ(ListAdd(*dialog_, test::kSingleGameId), 1);
  EXPECT_EQ(dialog_->UserGameList(), (std::vector<std::int32_t>{test::kSplitGameId, test::kSingleGameId}));
  EXPECT_EQ(page_.Names(), (std::vector<std::string>{"ClearUserGameList", "AddUserGameToList", "AddUserGameToList",
                                                     "RefreshGameStatus", "Msg"}));
  page_.Clear();
  dialog_->SetUserGameList({test::kSplitGameId, 999, test::kSingleGameId});
  UpdateUserGameList(*dialog_);
  EXPECT_EQ(page_.Count("AddUserGameToList"), 2);

  page_.Clear();
  // ListRemove returns 0 and shows no message; removing an unlisted id sends no request, so
  // /game/del is asked only once.
  EXPECT_EQ(ListRemove(*dialog_, test::kSplitGameId), 0);
  EXPECT_EQ(service_.GameList(test::kDemoAccount.name), std::vector<int>{test::kSingleGameId});
  EXPECT_EQ(page_.Count("Msg"), 0);
  EXPECT_EQ(ListRemove(*dialog_, 404), 0);
  EXPECT_EQ(RequestCount("/game/del"), 1);
}

// Trace: add refused, renew, add refused, renew, add refused, then give up with the message and
// the login page, which makes 3 adds and 2 renewals.
TEST_F(SignedInTest, AServiceThatKeepsRefusingRenewedTokensEndsAfterTheBound) {
  service_.SetFault({.path = "/game/add", .kind = "token_rejected"});
  EXPECT_EQ(ListAdd(*dialog_, test::kSingleGameId), 0);
  EXPECT_EQ(RequestCount("/User/refresh"), 2);
  EXPECT_EQ(RequestCount("/game/add"), 3);
  EXPECT_EQ(page_.Names(), (std::vector<std::string>{"Msg", "CloseTrayIcon", "LoadPage this://app/login/login.html"}));
}

// The local list stays as it was, and the last message is OperationFailed.
TEST_F(SignedInTest, AFailedListChangeSaysSo) {
  service_.SetFault({.path = "/game/add", .kind = "error500"});
  EXPECT_EQ(ListAdd(*dialog_, test::kSingleGameId), 0);
  EXPECT_EQ(test::TextOf(page_.Events().back().arguments.front()), "OperationFailed");
  EXPECT_EQ(dialog_->UserGameList(), std::vector<std::int32_t>{test::kSplitGameId});
}

}  // namespace
}  // namespace orvanta
