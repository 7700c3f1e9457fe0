/*
 * Checks the request builders and answer decoders of the service endpoints against fixed settings
 * and a fixed time. The request table pins each endpoint's URL, body and method, and which values
 * are signed, in what order. Sign rebuilds each expected signature with MakeSign and the same key.
 * The parsing tests feed raw answer texts to ParseListAnswer, DecodeTokenAnswer and DecodeStatus
 * and compare the outcome, the handed-over list and the decoded fields.
 */
#include "service/endpoints.h"

#include <gtest/gtest.h>

#include "service/signing.h"

namespace orvanta {
namespace {

// These are the API base, the update manifest URL and the signing key. The builders only form
// strings here, so no request is sent to these addresses.
const ServiceSettings kService{"http://127.0.0.1:9/api", "http://127.0.0.1:9/Update/orvanta/UpdateInfo.json",
                               "0123456789abcdef0123456789abcdef"};
// The timestamp is fixed so that _time and the expected signatures are reproducible.
constexpr std::int64_t kTime = 1'700'000'000;

// The signature covers exactly the values given, in the order given; each case below lists them in
// its endpoint's order.
std::string Sign(std::initializer_list<std::string_view> values) {
  return MakeSign(kService.SignKey, values);
}

// Login, refresh and the game add and del requests are POSTs with a form body; info, check and
// list are GETs with a query. Add and del send the token but sign only game_id and the time.
// Statistic carries neither a time nor a signature.
TEST(Endpoints, RequestsFollowTheTemplatesAndSigningOrders) {
  struct Case {
    ServiceRequest request;
    std::string url;
    std::string body;
    bool post;
  };
  const Case cases[] = {
      {LoginRequest(kService, "player", "ABC", kTime), "http://127.0.0.1:9/api/User/login",
       "account=player&password=ABC&_time=1700000000&sign=" + Sign({"player", "ABC", "1700000000"}), true},
      {UserInfoRequest(kService, "tok", kTime),
       "http://127.0.0.1:9/api/User/info?token=tok&_time=1700000000&sign=" + Sign({"tok", "1700000000"}), "", false},
      {UserCheckRequest(kService, "tok", kTime),
       "http://127.0.0.1:9/api/user/check?token=tok&_time=1700000000&sign=" + Sign({"tok", "1700000000"}), "", false},
      {RefreshRequest(kService, "ref", kTime), "http://127.0.0.1:9/api/User/refresh",
       "refresh_token=ref&_time=1700000000&sign=" + Sign({"ref", "1700000000"}), true},
      {GameAddRequest(kService, "tok", 9, kTime), "http://127.0.0.1:9/api/game/add",
       "token=tok&game_id=9&_time=1700000000&sign=" + Sign({"9", "1700000000"}), true},
      {GameDelRequest(kService, "tok", -3, kTime), "http://127.0.0.1:9/api/game/del",
       "token=tok&game_id=-3&_time=1700000000&sign=" + Sign({"-3", "1700000000"}), true},
      {GameStatisticRequest(kService, 1, 12), "http://127.0.0.1:9/api/game/statistic?type=1&game=12", "", false},
      {GameStatisticRequest(kService, 0, 12), "http://127.0.0.1:9/api/game/statistic?type=0&game=12", "", false},
      {GameListRequest(kService, kTime),
       "http://127.0.0.1:9/api/game/list?_time=1700000000&sign=" + Sign({"1700000000"}), "", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.request.url, c.url);
    EXPECT_EQ(c.request.body, c.body);
    EXPECT_EQ(c.request.post, c.post) << c.url;
  }
}

// In the body, & becomes %26, = becomes %3D and a space becomes %20, while the signature is taken
// over the raw text.
TEST(Endpoints, ValuesAreEncodedOnTheWireButSignedRaw) {
  const ServiceRequest request = LoginRequest(kService, "a&b=c d", "ABC", kTime);
  EXPECT_EQ(request.body,
            "account=a%26b%3Dc%20d&password=ABC&_time=1700000000&sign=" + Sign({"a&b=c d", "ABC", "1700000000"}));
}

struct ListCase {
  const char* answer;
  bool renews;
  ListOutcome outcome;
  // renews is what the renewal callback returns when the decoder asks for it.
  std::optional<std::vector<std::int32_t>> list;  // empty: the list was not handed over
};

TEST(ParseListAnswer, DecodesEveryOutcome) {
  const ListCase cases[] = {
      {R"({"status":1,"game_list":[9,10]})", true, ListOutcome::Ok, std::vector<std::int32_t>{9, 10}},
      {R"({"status":"1","game_list":["9"]})", true, ListOutcome::Ok, std::vector<std::int32_t>{9}},
      {R"({"status":1,"game_list":[]})", true, ListOutcome::Ok, std::vector<std::int32_t>{}},
      {R"({"status":1,"game_list":[9,"x",10]})", true, ListOutcome::Failed, std::vector<std::int32_t>{9}},
      {R"({"status":1,"game_list":[9,{"id":3}]})", true, ListOutcome::Failed, std::vector<std::int32_t>{9}},
      {R"({"status":1,"game_list":[4294967296]})", true, ListOutcome::Failed, std::vector<std::int32_t>{}},
      {R"({"status":1})", true, ListOutcome::Failed, std::vector<std::int32_t>{}},
      {R"({"status":401})", true, ListOutcome::Retry, std::nullopt},
      {R"({"status":401})", false, ListOutcome::Expired, std::nullopt},
      {R"({"status":0})", true, ListOutcome::Failed, std::nullopt},
      {R"({"msg":"ok"})", true, ListOutcome::Failed, std::nullopt},
      {R"({"status":"one"})", true, ListOutcome::Failed, std::nullopt},
      {"<html><body>500</body></html>", true, ListOutcome::Failed, std::nullopt},
      {"", true, ListOutcome::Failed, std::nullopt},
      {R"([1,2])", true, ListOutcome::Failed, std::nullopt},
  };
  for (const ListCase& c : cases) {
    std::optional<std::vector<std::int32_t>> handed;
    int renewals = 0;
    const ListOutcome outcome = ParseListAnswer(
        c.answer,
        [&] {
          ++renewals;
          return c.renews;
        },
        [&](std::vector<std::int32_t> ids) { handed = std::move(ids); });
    EXPECT_EQ(outcome, c.outcome) << c.answer;
    EXPECT_EQ(handed, c.list) << c.answer;
    // Renewal runs exactly once for the 401 answers and never otherwise. This check relies on no
    // other answer text containing 401.
    EXPECT_EQ(renewals, std::string(c.answer).find("401") != std::string::npos ? 1 : 0) << c.answer;
  }
}

TEST(ParseListAnswer, DeeplyNestedAnswersAreUnreadableNotACrash) {
  std::string deep = R"({"status":1,"game_list":)";
  // 100000 nested brackets must come back as Failed rather than crash.
  deep += std::string(100000, '[') + std::string(100000, ']') + "}";
  const ListOutcome outcome = ParseListAnswer(
      deep, [] { return true; }, [](std::vector<std::int32_t>) {});
  EXPECT_EQ(outcome, ListOutcome::Failed);
}

TEST(DecodeTokenAnswer, ReadsStatusAndTokensInOrder) {
  TokenAnswer full = DecodeTokenAnswer(R"({"status":1,"data":{"token":"t","refresh_token":"r"}})");
  EXPECT_EQ(full.status, 1);
  EXPECT_EQ(full.token, "t");
  EXPECT_EQ(full.refreshToken, "r");
  TokenAnswer noData = DecodeTokenAnswer(R"({"status":1})");
  EXPECT_EQ(noData.status, 1);
  EXPECT_FALSE(noData.token.has_value());
  TokenAnswer noRefresh = DecodeTokenAnswer(R"({"status":"1","data":{"token":"t"}})");
  EXPECT_EQ(noRefresh.token, "t");
  EXPECT_FALSE(noRefresh.refreshToken.has_value());
  EXPECT_EQ(DecodeTokenAnswer(R"({"status":-3})").status, -3);
  EXPECT_FALSE(DecodeTokenAnswer("not json").status.has_value());
  // 2147483648 is one past the 32-bit signed maximum, so no status is decoded.
  EXPECT_FALSE(DecodeStatus(R"({"status":2147483648})").has_value());
}

}  // namespace
}  // namespace orvanta
