// The admin calls a test uses besides the faults: publishing a client build,
// the request log, tokens and the players' lists.

#include <gtest/gtest.h>

#include "service/md5.h"
#include "service/signing.h"
#include "service_client.h"
#include "settings/service_settings.h"
#include "support/dev_service.h"

namespace orvanta::test {
namespace {

class AdminTest : public ::testing::Test {
 protected:
  // Parses the manifest the server serves right now, or gives an empty Json when the request
  // fails.
  Json Manifest() const {
    const auto answer = client_.Http().Get("/Update/orvanta/UpdateInfo.json");
    return answer ? Json::parse(answer->body) : Json();
  }

  TempDir dir_;
  DevService service_;
  ServiceClient client_{service_};
};

TEST_F(AdminTest, PublishOffersAnotherBuildInTheManifest) {
  WriteFile(dir_ / "client-2.0", "client build 2.0");
  const PublishedBuild published = service_.Publish(dir_ / "client-2.0");
  EXPECT_EQ(published.md5, Md5Hex("client build 2.0"));
  EXPECT_EQ(published.url, service_.Url("/Update/orvanta/client-2.0"));
  const Json manifest = Manifest();
  EXPECT_EQ(manifest.value("self_update_md5", ""), published.md5);
  EXPECT_EQ(manifest.value("self_update_url", ""), published.url);
  const auto download = client_.Http().Get("/Update/orvanta/client-2.0");
  ASSERT_TRUE(download);
  EXPECT_EQ(download->body, "client build 2.0");
  const auto head = client_.Http().Head("/Update/orvanta/client-2.0");
  ASSERT_TRUE(head);
  // 16 is the byte length of "client build 2.0".
  EXPECT_EQ(head->get_header_value("Content-Length"), "16");

  // A digest and a name given to Publish are advertised as they are: the manifest carries the
  // given digest instead of one computed from the file, and the name becomes the last part of the
  // URL.
  const PublishedBuild lower = service_.Publish(dir_ / "client-2.0", "abcdefabcdefabcdefabcdefabcdefab", "orvanta");
  EXPECT_EQ(Manifest().value("self_update_md5", ""), "abcdefabcdefabcdefabcdefabcdefab");
  EXPECT_EQ(lower.url, service_.Url("/Update/orvanta/orvanta"));
  EXPECT_THROW(service_.Publish(dir_ / "missing"), std::runtime_error);
}

TEST_F(AdminTest, RequestLogKeepsRawAndDecodedValues) {
  // Clearing first leaves exactly three requests in the log: the login, the ranged volume read and
  // the signed list request, in that order.
  service_.ClearRequests();
  ASSERT_EQ(client_.Login(kUnicodeAccount).value("status", 0), 1);
  ASSERT_TRUE(client_.Http().Get("/clients/12/12.z01", {{"Range", "bytes=5-9"}}));
  const std::string time = std::to_string(TimeStamp());
  client_.Get("/game/list", {{"_time", time}, {"sign", client_.Sign({time})}});

  const std::vector<ReceivedRequest> requests = service_.Requests();
  ASSERT_EQ(requests.size(), 3U);
  const ReceivedRequest& login = requests[0];
  EXPECT_EQ(login.method, "POST");
  EXPECT_EQ(login.path, "/User/login");
  // The raw body keeps its percent-encoding while Param returns the decoded account; the password
  // arrives as its MD5 digest.
  EXPECT_EQ(login.body.rfind("account=%E7%8E%A9%E5%AE%B6%2B1&password=", 0), 0U) << login.body;
  EXPECT_EQ(login.Param("account"), std::string(kUnicodeAccount.name));
  EXPECT_EQ(login.Param("password"), Md5Hex(kUnicodeAccount.password));
  ASSERT_EQ(login.params.size(), 4U);
  EXPECT_EQ(login.params[2].first, "_time");
  EXPECT_EQ(login.httpStatus, 200);

  EXPECT_EQ(requests[1].method, "GET");
  EXPECT_EQ(requests[1].range, "bytes=5-9");
  // Bytes 5 to 9 of the volume are answered as partial content, status 206.
  EXPECT_EQ(requests[1].httpStatus, 206);

  // The query is logged verbatim, with _time before sign.
  EXPECT_EQ(requests[2].query, "_time=" + time + "&sign=" + client_.Sign({time}));
  EXPECT_EQ(requests[2].Param("_time"), time);

  service_.ClearRequests();
  EXPECT_TRUE(service_.Requests().empty());
}

TEST_F(AdminTest, ExpiringTokensLeavesRenewalPossible) {
  const Json login = client_.Login(kDemoAccount);
  service_.ExpireTokens();
  // Expiring the access tokens makes the old token fail with 401 but leaves its refresh token able
  // to renew it.
  EXPECT_EQ(client_.UserInfo(login["data"]["token"]).value("status", 0), 401);
  const Json renewed = client_.Refresh(login["data"]["refresh_token"]);
  ASSERT_EQ(renewed.value("status", 0), 1);
  EXPECT_EQ(client_.UserInfo(renewed["data"]["token"]).value("status", 0), 1);

  service_.ExpireRefreshTokens();
  // The default of 1 makes an answer without a status fail this check too.
  EXPECT_NE(client_.Refresh(renewed["data"]["refresh_token"]).value("status", 1), 1);
}

TEST_F(AdminTest, TokenLifetimeAppliesToNewTokens) {
  service_.SetTokenLifetime(std::chrono::seconds(42));
  // The lifetime set beforehand shows up as expires_in of the next login.
  EXPECT_EQ(client_.Login(kDemoAccount)["data"].value("expires_in", 0), 42);
}

TEST_F(AdminTest, GameListShowsTheStoredList) {
  EXPECT_EQ(service_.GameList(kDemoAccount.name), std::vector<int>{kSplitGameId});
  EXPECT_EQ(service_.GameList(kUnicodeAccount.name), (std::vector<int>{kSingleGameId, kUnicodeGameId}));
  EXPECT_TRUE(service_.GameList(kPlayerAccount.name).empty());
  // An unknown account throws, unlike a known account without games, which yields an empty list.
  EXPECT_THROW(service_.GameList("nobody"), std::runtime_error);
}

TEST_F(AdminTest, ServiceIniForAClientNamesThisServer) {
  // The service.ini written for a client must load through the client's own settings loader and
  // name this server's addresses and sign key.
  service_.WriteServiceIni(dir_.path());
  const ServiceSettingsResult loaded = LoadServiceSettings(dir_ / "service.ini");
  ASSERT_TRUE(loaded.settings) << loaded.problem;
  EXPECT_EQ(loaded.settings->ServiceBaseUrl, service_.BaseUrl());
  EXPECT_EQ(loaded.settings->ManifestUrl, service_.ManifestUrl());
  EXPECT_EQ(loaded.settings->SignKey, service_.SignKey());
}

}  // namespace
}  // namespace orvanta::test
