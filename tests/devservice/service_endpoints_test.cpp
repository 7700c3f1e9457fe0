// The web service's side of the endpoints, spoken to over HTTP.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "service/md5.h"
#include "service/signing.h"
#include "service_client.h"
#include "support/dev_service.h"

namespace orvanta::test {
namespace {

// service_ is declared before client_ and so is built first, and client_ binds to a service that
// already exists. Each test gets its own service.
class ServiceEndpointsTest : public ::testing::Test {
 protected:
  DevService service_;
  ServiceClient client_{service_};
};

// Each row pairs an account and password with the status the login must answer: 1 for the three
// good accounts and the listed negative codes for the others.
TEST_F(ServiceEndpointsTest, LoginAnswersEachAccountsStatus) {
  const struct {
    std::string_view account;
    std::string_view password;
    int status;
  } cases[] = {
      {kDemoAccount.name, kDemoAccount.password, 1},
      {kPlayerAccount.name, kPlayerAccount.password, 1},
      {kUnicodeAccount.name, kUnicodeAccount.password, 1},
      {"nobody", "nobody123", -1},
      {kDemoAccount.name, "not-the-password", -2},
      {kDisabledAccount.name, kDisabledAccount.password, -3},
      {kMalformedAccount.name, kMalformedAccount.password, -4},
      {kUnverifiedAccount.name, kUnverifiedAccount.password, -9},
  };
  for (const auto& c : cases) {
    const Json answer = client_.Login(c.account, c.password, TimeStamp());
    // Because the default is 0, an answer with no status can never match an expected status.
    EXPECT_EQ(answer.value("status", 0), c.status) << c.account << ": " << answer;
    if (c.status == 1) {
      EXPECT_FALSE(answer["data"].value("token", "").empty()) << answer;
      EXPECT_FALSE(answer["data"].value("refresh_token", "").empty()) << answer;
    }
  }
}

// The sign is correct for these fields, so the -4 can come only from the form of the password
// value.
TEST_F(ServiceEndpointsTest, LoginRefusesAPasswordThatIsNotADigest) {
  const std::string time = std::to_string(TimeStamp());
  const std::string lowerDigest = "62cc2d8b4bf2d8728120d052163a77df";
  const Json answer = client_.Post("/User/login", {{"account", "demo"},
                                                   {"password", lowerDigest},
                                                   {"_time", time},
                                                   {"sign", client_.Sign({"demo", lowerDigest, time})}});
  EXPECT_EQ(answer.value("status", 0), -4) << answer;
}

TEST_F(ServiceEndpointsTest, LoginChecksTheSignatureAndTheTime) {
  const std::string digest = Md5Hex(kDemoAccount.password);
  const std::int64_t now = TimeStamp();
  const auto login = [&](std::int64_t time, const std::string& sign) {
    const std::string timeText = std::to_string(time);
    return client_.Post("/User/login", {{"account", "demo"}, {"password", digest}, {"_time", timeText}, {"sign", sign}})
        .value("status", 0);
  };
  const auto signAt = [&](std::int64_t time) { return client_.Sign({"demo", digest, std::to_string(time)}); };

  // A sign made for now+1 but sent with now fails as a bad signature (-8), not as a bad time.
  EXPECT_EQ(login(now, client_.Sign({"demo", digest, std::to_string(now + 1)})), -8);
  // The same values signed in the wrong order also give -8.
  EXPECT_EQ(login(now, client_.Sign({digest, "demo", std::to_string(now)})), -8);
  // Lowering the case of a valid sign makes it fail, so the service compares signs
  // case-sensitively.
  std::string lowerSign = signAt(now);
  for (char& c : lowerSign) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  EXPECT_EQ(login(now, lowerSign), -8);
  // Times 400 seconds off in either direction are refused with -7, while a time 200 seconds old
  // still passes.
  EXPECT_EQ(login(now - 400, signAt(now - 400)), -7);
  EXPECT_EQ(login(now + 400, signAt(now + 400)), -7);
  EXPECT_EQ(login(now - 200, signAt(now - 200)), 1);
  // With no _time and no sign, the service answers -8.
  EXPECT_EQ(client_.Post("/User/login", {{"account", "demo"}, {"password", digest}}).value("status", 0), -8);
}

TEST_F(ServiceEndpointsTest, ValuesAreDecodedBeforeTheSignatureIsChecked) {
  // The encoded form carries "%2B" for the "+" in the name; sent raw, form
  // decoding turns the "+" into a space and the signature no longer fits.
  EXPECT_EQ(client_.Login(kUnicodeAccount).value("status", 0), 1);

  const std::string digest = Md5Hex(kUnicodeAccount.password);
  const std::string time = std::to_string(TimeStamp());
  // Built by hand without Encode, so the "+" in the name reaches the server raw.
  const std::string raw = "account=" + std::string(kUnicodeAccount.name) + "&password=" + digest + "&_time=" + time +
                          "&sign=" + client_.Sign({kUnicodeAccount.name, digest, time});
  const auto result = client_.Http().Post("/User/login", raw, "application/x-www-form-urlencoded");
  ASSERT_TRUE(result);
  // This parse throws on a non-JSON body, which fails the test.
  EXPECT_EQ(Json::parse(result->body).value("status", 0), -8);
}

TEST_F(ServiceEndpointsTest, ATokenOpensTheListAndTheCheck) {
  const std::string token = client_.TokenOf(kDemoAccount);
  // The whole answer is compared. The demo account starts with game 12 in its list.
  EXPECT_EQ(client_.UserInfo(token), Json::parse(R"({"status":1,"game_list":[12]})"));
  EXPECT_EQ(client_.UserCheck(token).value("status", 0), 1);

  EXPECT_EQ(client_.UserInfo("unknown").value("status", 0), 401);
  // The default of 1 makes an answer with no status fail the check.
  EXPECT_NE(client_.UserCheck("unknown").value("status", 1), 1);
  // An unknown token is answered 401 by add and del alike.
  EXPECT_EQ(client_.ChangeList("/game/add", "unknown", kSingleGameId).value("status", 0), 401);
  EXPECT_EQ(client_.ChangeList("/game/del", "unknown", kSplitGameId).value("status", 0), 401);
}

// A valid token with a bad sign must give -8 rather than 401. The list must stay at [12], so the
// unsigned add must not have run.
TEST_F(ServiceEndpointsTest, AWrongSignatureIsNotMistakenForAnExpiredToken) {
  const std::string token = client_.TokenOf(kDemoAccount);
  const std::string time = std::to_string(TimeStamp());
  // The sign leaves out the token, which UserInfo normally signs first.
  const Json info = client_.Get("/User/info", {{"token", token}, {"_time", time}, {"sign", client_.Sign({time})}});
  EXPECT_EQ(info.value("status", 0), -8);
  const Json add = client_.Post(
      "/game/add", {{"token", token}, {"game_id", "7"}, {"_time", time}, {"sign", client_.Sign({token, "7", time})}});
  EXPECT_EQ(add.value("status", 0), -8);
  EXPECT_EQ(service_.GameList(kDemoAccount.name), std::vector<int>{kSplitGameId});
}

TEST_F(ServiceEndpointsTest, AddAndDelAnswerTheWholeNewList) {
  const std::string token = client_.TokenOf(kDemoAccount);
  // Adding 7 to [12] gives [12,7], and adding it again changes nothing. This fixes kSingleGameId
  // at 7 and kUnicodeGameId at 21.
  EXPECT_EQ(client_.ChangeList("/game/add", token, kSingleGameId)["game_list"], Json::parse("[12,7]"));
  EXPECT_EQ(client_.ChangeList("/game/add", token, kSingleGameId)["game_list"], Json::parse("[12,7]"));
  EXPECT_EQ(client_.ChangeList("/game/add", token, kUnicodeGameId)["game_list"], Json::parse("[12,7,21]"));
  // Deleting kSplitGameId removes 12, and deleting it again leaves [7,21] unchanged.
  EXPECT_EQ(client_.ChangeList("/game/del", token, kSplitGameId)["game_list"], Json::parse("[7,21]"));
  EXPECT_EQ(client_.ChangeList("/game/del", token, kSplitGameId)["game_list"], Json::parse("[7,21]"));
  // An unknown game id gives status 0. The default of 1 keeps an answer with no status from
  // passing.
  EXPECT_EQ(client_.ChangeList("/game/add", token, 999).value("status", 1), 0);
  EXPECT_EQ(client_.UserInfo(token)["game_list"], Json::parse("[7,21]"));
  // Another account's list is its own.
  EXPECT_EQ(client_.UserInfo(client_.TokenOf(kPlayerAccount))["game_list"], Json::array());
}

// The first service is destroyed at the end of the inner scope, before a second one opens the same
// data folder. The added 21 must therefore have been saved to disk.
TEST(ServiceListsTest, ListsSurviveARestart) {
  TempDir dir;
  DevService::MakeDemoContent(dir.path());
  {
    DevService service({.dataDir = dir.path()});
    ServiceClient client(service);
    client.ChangeList("/game/add", client.TokenOf(kDemoAccount), kUnicodeGameId);
  }
  DevService service({.dataDir = dir.path()});
  ServiceClient client(service);
  EXPECT_EQ(client.UserInfo(client.TokenOf(kDemoAccount))["game_list"], Json::parse("[12,21]"));
}

// A refresh replaces both tokens. After it, the old refresh token is refused and the old access
// token gets 401.
TEST_F(ServiceEndpointsTest, RefreshIssuesNewTokensAndRevokesTheOldOnes) {
  const Json login = client_.Login(kDemoAccount);
  const std::string token = login["data"]["token"];
  const std::string refreshToken = login["data"]["refresh_token"];

  const Json renewed = client_.Refresh(refreshToken);
  ASSERT_EQ(renewed.value("status", 0), 1) << renewed;
  const std::string newToken = renewed["data"]["token"];
  EXPECT_NE(newToken, token);
  EXPECT_NE(renewed["data"].value("refresh_token", ""), refreshToken);
  EXPECT_EQ(client_.UserInfo(newToken).value("status", 0), 1);

  EXPECT_NE(client_.Refresh(refreshToken).value("status", 1), 1);
  EXPECT_EQ(client_.UserInfo(token).value("status", 0), 401);
  EXPECT_NE(client_.Refresh("unknown").value("status", 1), 1);
}

// With a 1-second lifetime, the 2.5-second sleep leaves a margin past expiry. The access token is
// then refused, while the refresh token still works.
TEST(ServiceTokensTest, TokensExpireAfterTheirLifetime) {
  DevService service({.tokenLifetimeSeconds = 1});
  ServiceClient client(service);
  const Json login = client.Login(kDemoAccount);
  EXPECT_EQ(login["data"].value("expires_in", 0), 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  EXPECT_EQ(client.UserInfo(login["data"]["token"]).value("status", 0), 401);
  EXPECT_EQ(client.Refresh(login["data"]["refresh_token"]).value("status", 0), 1);
}

// The statistic endpoint takes no sign. Type 1 counts an install and 0 an uninstall; type 2 and a
// non-numeric game get status 0.
TEST_F(ServiceEndpointsTest, StatisticCountsInstallsAndUninstalls) {
  const auto report = [&](const std::string& type, const std::string& game) {
    return client_.Get("/game/statistic", {{"type", type}, {"game", game}}).value("status", 0);
  };
  EXPECT_EQ(report("1", "12"), 1);
  EXPECT_EQ(report("1", "12"), 1);
  EXPECT_EQ(report("0", "12"), 1);
  EXPECT_EQ(report("1", "7"), 1);
  EXPECT_EQ(report("2", "7"), 0);
  EXPECT_EQ(report("1", "x"), 0);

  // The counts are expected in ascending game order: game 7 with one install, then game 12 with
  // two installs and one uninstall.
  const std::vector<UsageCount> counts = service_.Statistics();
  ASSERT_EQ(counts.size(), 2U);
  EXPECT_EQ(counts[0].game, 7);
  EXPECT_EQ(counts[0].installs, 1);
  EXPECT_EQ(counts[0].uninstalls, 0);
  EXPECT_EQ(counts[1].game, 12);
  EXPECT_EQ(counts[1].installs, 2);
  EXPECT_EQ(counts[1].uninstalls, 1);
}

TEST_F(ServiceEndpointsTest, GameListDescribesEveryGameWithItsVolumes) {
  const Json answer = client_.GameList();
  EXPECT_EQ(answer.value("msg", ""), "success");
  EXPECT_EQ(answer.value("status", 0), 1);
  const Json& data = answer["data"];
  ASSERT_EQ(data.size(), 3U);
  std::vector<int> ids;
  for (const Json& game : data) {
    ids.push_back(game["id"]);
    EXPECT_FALSE(game.value("name", "").empty());
    for (const char* member : {"home_url", "icon_url"}) {
      const std::string url = game[member];
      // rfind with position 0 only matches at the start, so this checks that the URL begins with
      // the base URL and a "/".
      ASSERT_EQ(url.rfind(service_.BaseUrl() + "/", 0), 0U) << url;
      const auto fetched = client_.Http().Get(url.substr(service_.BaseUrl().size()));
      ASSERT_TRUE(fetched);
      EXPECT_EQ(fetched->status, 200) << url;
    }
    for (const Json& volume : game["client_info"]) {
      const std::string url = volume["client_url"];
      const std::string path = url.substr(service_.BaseUrl().size());
      // substr(1) drops the leading "/". Joining an absolute path onto the www folder would
      // replace the folder instead of appending to it. The MD5 is checked against the file on disk
      // and against the downloaded body.
      EXPECT_EQ(Md5HexOfFile(service_.DataDir() / "www" / path.substr(1)), volume["client_md5"]) << url;
      const auto fetched = client_.Http().Get(path);
      ASSERT_TRUE(fetched);
      EXPECT_EQ(Md5Hex(fetched->body), volume["client_md5"]) << url;
    }
  }
  EXPECT_EQ(ids, (std::vector<int>{kSingleGameId, kSplitGameId, kUnicodeGameId}));

  // Games come in the order 7, 12, 21, so index 1 is game 12, the split one.
  const Json& split = data[1];
  std::vector<int> volumeIds;
  for (const Json& volume : split["client_info"]) {
    volumeIds.push_back(volume["id"]);
  }
  // The .z01 to .z03 volumes carry ids 1 to 3, and the final .zip comes last with id 0.
  EXPECT_EQ(volumeIds, (std::vector<int>{1, 2, 3, 0}));
  EXPECT_EQ(split["client_info"][0]["client_url"], service_.Url("/clients/12/12.z01"));
  EXPECT_EQ(split["client_info"][3]["client_url"], service_.Url("/clients/12/12.zip"));

  const auto icon = client_.Http().Get("/icons/12.png");
  ASSERT_TRUE(icon);
  // The first 8 bytes must be the standard PNG file signature.
  EXPECT_EQ(icon->body.substr(0, 8), "\x89PNG\r\n\x1a\n");
  EXPECT_EQ(icon->get_header_value("Content-Type"), "image/png");
}

TEST_F(ServiceEndpointsTest, GameListChecksTheSignatureAndTheTime) {
  const std::string now = std::to_string(TimeStamp());
  const std::string old = std::to_string(TimeStamp() - 400);
  // A sign made for a different time than _time gives -8. When both agree but are 400 seconds old,
  // the answer is -7.
  EXPECT_EQ(client_.Get("/game/list", {{"_time", now}, {"sign", client_.Sign({old})}}).value("status", 0), -8);
  EXPECT_EQ(client_.Get("/game/list", {{"_time", old}, {"sign", client_.Sign({old})}}).value("status", 0), -7);
  // With no query at all the status is 0. The default of 1 makes a missing status fail.
  EXPECT_EQ(client_.Get("/game/list", {}).value("status", 1), 0);
}

// A GET on the login route gets 405. Paths that differ only in case get 404, and a POST on the
// game list gets 405.
TEST_F(ServiceEndpointsTest, PathsAreExactAndMethodsAreChecked) {
  httplib::Client http = client_.Http();
  const auto get = http.Get("/User/login");
  ASSERT_TRUE(get);
  EXPECT_EQ(get->status, 405);
  for (const char* path : {"/user/info", "/User/check", "/Game/list"}) {
    const auto wrongCase = http.Get(path);
    ASSERT_TRUE(wrongCase);
    EXPECT_EQ(wrongCase->status, 404) << path;
  }
  const auto post = http.Post("/game/list", "", "application/x-www-form-urlencoded");
  ASSERT_TRUE(post);
  EXPECT_EQ(post->status, 405);
}

TEST(ServiceManifestTest, ManifestCarriesEveryAddressAndTheGivenBuild) {
  TempDir dir;
  const std::filesystem::path build = dir / "orvanta-client";
  WriteFile(build, "client build 1.0");
  // The build's MD5 and a download URL appear in the manifest only because clientBinary is set
  // here.
  DevService service({.clientBinary = build});
  ServiceClient client(service);
  httplib::Client http = client.Http();

  const auto fetched = http.Get("/Update/orvanta/UpdateInfo.json");
  ASSERT_TRUE(fetched);
  const Json manifest = Json::parse(fetched->body);
  EXPECT_EQ(manifest.value("msg", ""), "ok");
  EXPECT_EQ(manifest.value("self_update_md5", ""), Md5Hex("client build 1.0"));
  const std::string url = manifest.value("self_update_url", "");
  ASSERT_EQ(url.rfind(service.BaseUrl() + "/", 0), 0U) << url;
  const auto download = http.Get(url.substr(service.BaseUrl().size()));
  ASSERT_TRUE(download);
  EXPECT_EQ(download->body, "client build 1.0");

  for (const char* member :
       {"create_account_url", "forget_password_url", "game_news_url", "game_shop_url", "login_home_url",
        "agreement_url", "customer_url", "recharge_url", "Cyberbar_createaccounturl_7"}) {
    const std::string page = manifest.value(member, "");
    ASSERT_EQ(page.rfind(service.BaseUrl() + "/", 0), 0U) << member << ": " << page;
    const auto answer = http.Get(page.substr(service.BaseUrl().size()));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200) << member;
    EXPECT_EQ(answer->get_header_value("Content-Type"), "text/html; charset=utf-8") << member;
  }
}

TEST_F(ServiceEndpointsTest, ManifestWithoutABuildOffersNone) {
  const auto fetched = client_.Http().Get("/Update/orvanta/UpdateInfo.json");
  ASSERT_TRUE(fetched);
  const Json manifest = Json::parse(fetched->body);
  EXPECT_EQ(manifest.value("msg", ""), "ok");
  // The defaults of "x" make sure both members are present and empty, not missing.
  EXPECT_EQ(manifest.value("self_update_md5", "x"), "");
  EXPECT_EQ(manifest.value("self_update_url", "x"), "");
}

}  // namespace
}  // namespace orvanta::test
