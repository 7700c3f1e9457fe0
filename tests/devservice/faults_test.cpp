// The fault switches tests set through /_admin/fault, each seen from a client.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "service/signing.h"
#include "service_client.h"
#include "support/dev_service.h"

namespace orvanta::test {
namespace {

// Most tests aim their fault at this one volume, whose bytes Volume reads straight from the data
// directory for comparison.
constexpr const char* kVolume = "/clients/12/12.z01";

class FaultsTest : public ::testing::Test {
 protected:
  std::string Volume() const { return ReadFile(service_.DataDir() / "www/clients/12/12.z01"); }

  // Counts the body bytes that arrive; the result tells whether the transfer
  // completed.
  std::pair<bool, std::size_t> CountBytes(const std::string& path, const httplib::Headers& headers = {}) const {
    std::size_t received = 0;
    // The receiver returns true so the client keeps reading; a cut connection then shows as a
    // false result along with the bytes counted so far.
    const auto result = client_.Http().Get(path, headers, [&](const char*, std::size_t length) {
      received += length;
      return true;
    });
    return {static_cast<bool>(result), received};
  }

  std::string RangeHeader(std::uint64_t first, std::uint64_t last) const {
    // Ranges are inclusive, so RangeHeader(0, 99) asks for 100 bytes.
    return "bytes=" + std::to_string(first) + "-" + std::to_string(last);
  }

  DevService service_;
  ServiceClient client_{service_};
};

TEST_F(FaultsTest, Error500AnswersAnHtmlPageUntilReset) {
  service_.SetFault({.path = kVolume, .kind = "error500"});
  // Without a count the fault answers every request, here two in a row, until Reset clears it.
  for (int i = 0; i < 2; ++i) {
    const auto answer = client_.Http().Get(kVolume);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 500);
    EXPECT_EQ(answer->get_header_value("Content-Type"), "text/html; charset=utf-8");
    EXPECT_NE(answer->body.find("<html>"), std::string::npos);
  }
  service_.Reset();
  const auto answer = client_.Http().Get(kVolume);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200);
}

TEST_F(FaultsTest, CloseAfterCutsTheBodyAndTheConnection) {
  service_.SetFault({.path = kVolume, .kind = "close_after", .number = 1000, .count = 1});
  // With count 1 only the first transfer is cut, after exactly 1000 bytes; the next one gets the
  // whole volume.
  const auto [completed, received] = CountBytes(kVolume);
  EXPECT_FALSE(completed);
  EXPECT_EQ(received, 1000U);
  const auto [completedAfter, receivedAfter] = CountBytes(kVolume);
  EXPECT_TRUE(completedAfter);
  EXPECT_EQ(receivedAfter, Volume().size());
}

TEST_F(FaultsTest, CloseAfterAppliesToServiceAnswersToo) {
  service_.SetFault({.path = "/game/list", .kind = "close_after", .number = 10});
  const std::string time = std::to_string(TimeStamp());
  const auto answer = client_.Http().Get("/game/list?" + FormText({{"_time", time}, {"sign", client_.Sign({time})}}));
  // With no count the list answer is cut after 10 bytes, and the client gets no answer at all.
  EXPECT_FALSE(answer);
}

TEST_F(FaultsTest, ASegmentFailsTwiceThenSucceeds) {
  // The volume is split into five segments; e.g. a 1000-byte volume gives 200-byte segments, and
  // the faulted third one is bytes=400-599.
  const std::uint64_t segment = Volume().size() / 5;
  // The switch is limited to GET requests whose range starts at the third segment, and it fires
  // twice.
  service_.SetFault(
      {.path = kVolume, .kind = "close_after", .number = 100, .count = 2, .method = "GET", .rangeStart = 2 * segment});
  const httplib::Headers third{{"Range", RangeHeader(2 * segment, 3 * segment - 1)}};

  // Another segment and the size probe do not use the switch up.
  EXPECT_TRUE(client_.Http().Head(kVolume));
  EXPECT_EQ(CountBytes(kVolume, {{"Range", RangeHeader(0, segment - 1)}}), std::make_pair(true, segment));
  EXPECT_EQ(CountBytes(kVolume, third), std::make_pair(false, std::size_t{100}));
  EXPECT_EQ(CountBytes(kVolume, third), std::make_pair(false, std::size_t{100}));
  // Each faulted attempt delivers 100 bytes and fails; the third attempt, with the count used up,
  // gets the whole segment.
  EXPECT_EQ(CountBytes(kVolume, third), std::make_pair(true, segment));
}

TEST_F(FaultsTest, AStalledSegmentHoldsOnlyItself) {
  const std::string volume = Volume();
  const std::uint64_t segment = volume.size() / 5;
  // rangeStart 0 limits the stall to the first segment.
  service_.SetFault({.path = kVolume, .kind = "stall", .number = 600, .rangeStart = 0});

  auto stalled = std::async(std::launch::async, [&] {
    const auto answer = client_.Http().Get(kVolume, {{"Range", RangeHeader(0, segment - 1)}});
    return answer ? answer->body : std::string("failed");
  });
  // Wait until the server holds the stalled request.
  const auto holds = [&] {
    // The log marks the held request with fault "stall", which shows the server has it before the
    // other segments are asked for.
    for (const ReceivedRequest& request : service_.Requests()) {
      if (request.fault == "stall") {
        return true;
      }
    }
    return false;
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!holds()) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the stalled request never arrived";
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  for (std::uint64_t k = 1; k < 5; ++k) {
    const auto answer = client_.Http().Get(kVolume, {{"Range", RangeHeader(k * segment, (k + 1) * segment - 1)}});
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 206);
  }
  // The four other segments were all answered while the first is still pending, since a
  // zero-second wait reports a timeout.
  EXPECT_EQ(stalled.wait_for(std::chrono::seconds(0)), std::future_status::timeout);

  service_.Reset();
  // Reset releases the held request, which then delivers the first segment in full.
  EXPECT_EQ(stalled.get(), volume.substr(0, segment));
}

TEST_F(FaultsTest, IgnoreRangeSendsTheWholeFileWith200) {
  service_.SetFault({.path = kVolume, .kind = "ignore_range"});
  const auto answer = client_.Http().Get(kVolume, {{"Range", "bytes=0-9"}});
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200);
  EXPECT_FALSE(answer->has_header("Content-Range"));
  EXPECT_EQ(answer->body, Volume());
}

TEST_F(FaultsTest, WrongLengthAnnouncesItsCount) {
  const std::string path = "/clients/7/7.zip";
  const std::size_t size = ReadFile(service_.DataDir() / "www/clients/7/7.zip").size();
  // Faults for one path and method are used one per request in the order they were set: the HEAD
  // probes announce 0, then 123456; the first GET sends 100 bytes, the second announces 50 more
  // than the file holds.
  service_.SetFault({.path = path, .kind = "wrong_length", .number = 0, .count = 1, .method = "HEAD"});
  service_.SetFault({.path = path, .kind = "wrong_length", .number = 123456, .count = 1, .method = "HEAD"});
  service_.SetFault({.path = path, .kind = "wrong_length", .number = 100, .count = 1, .method = "GET"});
  service_.SetFault({.path = path, .kind = "wrong_length", .number = size + 50, .count = 1, .method = "GET"});

  for (const char* expected : {"0", "123456"}) {
    const auto head = client_.Http().Head(path);
    ASSERT_TRUE(head);
    EXPECT_EQ(head->get_header_value("Content-Length"), expected);
  }
  const auto shorter = client_.Http().Get(path);
  ASSERT_TRUE(shorter);
  EXPECT_EQ(shorter->body.size(), 100U);
  // The announced length exceeds what arrives, so the transfer cannot complete even though every
  // byte of the file came through.
  const auto [completed, received] = CountBytes(path);
  EXPECT_FALSE(completed);
  EXPECT_EQ(received, size);
}

TEST_F(FaultsTest, TokenRejectedAnswers401OnceOnTheNextListRequest) {
  const std::string token = client_.TokenOf(kDemoAccount);
  service_.SetFault({.path = "*", .kind = "token_rejected", .count = 1});
  // Requests to other endpoints leave the switch for the next list request.
  EXPECT_EQ(client_.GameList().value("status", 0), 1);
  // The first list change after the switch gets 401 and changes nothing; the switch is then used
  // up, and the same add succeeds.
  EXPECT_EQ(client_.ChangeList("/game/add", token, kSingleGameId).value("status", 0), 401);
  EXPECT_EQ(service_.GameList(kDemoAccount.name), std::vector<int>{kSplitGameId});
  EXPECT_EQ(client_.ChangeList("/game/add", token, kSingleGameId).value("status", 0), 1);
}

TEST_F(FaultsTest, RefreshFailRefusesRenewal) {
  const std::string refreshToken = client_.Login(kDemoAccount)["data"]["refresh_token"];
  service_.SetFault({.path = "/User/refresh", .kind = "refresh_fail"});
  // A default of 1 keeps a missing status from passing as the expected 0; after Reset the same
  // refresh token still renews.
  EXPECT_EQ(client_.Refresh(refreshToken).value("status", 1), 0);
  service_.Reset();
  EXPECT_EQ(client_.Refresh(refreshToken).value("status", 0), 1);
}

TEST_F(FaultsTest, ManifestMsgReplacesOk) {
  const auto manifest = [&] {
    const auto answer = client_.Http().Get("/Update/orvanta/UpdateInfo.json");
    return answer ? Json::parse(answer->body) : Json();
  };
  // The two switches are used in order: first msg "OK", which differs from "ok" only in case and
  // so fails ReadManifest's exact check, then a switch without text, which gives "error" while the
  // other members stay.
  service_.SetFault({.path = "*", .kind = "manifest_msg", .text = "OK", .count = 1});
  service_.SetFault({.path = "*", .kind = "manifest_msg", .count = 1});
  EXPECT_EQ(manifest().value("msg", ""), "OK");
  const Json second = manifest();
  EXPECT_EQ(second.value("msg", ""), "error");
  EXPECT_TRUE(second.contains("game_news_url"));
  EXPECT_EQ(manifest().value("msg", ""), "ok");
}

TEST_F(FaultsTest, BrokenRecordBreaksTheSecondRecord) {
  service_.SetFault({.path = "/game/list", .kind = "broken_record", .text = "bad_id", .count = 1});
  service_.SetFault({.path = "/game/list", .kind = "broken_record", .text = "missing_member", .count = 1});

  // Each switch alters only the second record and leaves the first intact: bad_id turns its id
  // into the text "12a", and missing_member removes client_info, which ReadRecord requires.
  const Json badId = client_.GameList();
  EXPECT_EQ(badId["data"][0]["id"], kSingleGameId);
  EXPECT_EQ(badId["data"][1]["id"], "12a");
  const Json missing = client_.GameList();
  EXPECT_TRUE(missing["data"][0].contains("client_info"));
  EXPECT_FALSE(missing["data"][1].contains("client_info"));
  EXPECT_EQ(missing["data"][1]["id"], kSplitGameId);
  // With both switches used up, the third list is whole again.
  EXPECT_EQ(client_.GameList()["data"][1]["id"], kSplitGameId);
}

TEST_F(FaultsTest, WrongLengthAppliesToServiceAnswersToo) {
  service_.SetFault({.path = "/Update/orvanta/UpdateInfo.json", .kind = "wrong_length", .number = 10, .count = 1});
  const auto answer = client_.Http().Get("/Update/orvanta/UpdateInfo.json");
  ASSERT_TRUE(answer);
  // An announced length of 10 leaves the client with only the first 10 bytes of the manifest.
  EXPECT_EQ(answer->body.size(), 10U);
}

TEST_F(FaultsTest, BodyServesTheGivenTextOnAnyPath) {
  service_.SetFault({.path = "/game/list", .kind = "body", .text = "[[[", .count = 1});
  // A body fault without text serves an empty body; each switch holds for one request, so the
  // final list is normal.
  service_.SetFault({.path = "/User/login", .kind = "body", .count = 1});
  const auto list = client_.Http().Get("/game/list");
  ASSERT_TRUE(list);
  EXPECT_EQ(list->status, 200);
  EXPECT_EQ(list->body, "[[[");
  const auto login = client_.Http().Post("/User/login", "", "application/x-www-form-urlencoded");
  ASSERT_TRUE(login);
  EXPECT_EQ(login->status, 200);
  EXPECT_EQ(login->body, "");
  EXPECT_EQ(client_.GameList().value("status", 0), 1);
}

TEST_F(FaultsTest, HugeBodyStreamsAJsonObjectOfTheGivenLength) {
  // 20 << 20 is 20,971,520 bytes, that is 20 MiB.
  constexpr std::size_t kLength = std::size_t{20} << 20U;
  service_.SetFault({.path = "/user/check", .kind = "huge_body", .number = kLength, .count = 1});
  std::size_t received = 0;
  std::string head;
  std::string tail;
  const auto answer = client_.Http().Get("/user/check", [&](const char* data, std::size_t length) {
    // head gathers the first 20 bytes across chunks, and tail keeps the last two bytes of the
    // latest chunk, which after the transfer are the body's end.
    if (head.size() < 20) {
      head.append(data, std::min<std::size_t>(length, 20 - head.size()));
    }
    tail = std::string(data + length - std::min<std::size_t>(length, 2), std::min<std::size_t>(length, 2));
    received += length;
    return true;
  });
  ASSERT_TRUE(answer);
  EXPECT_EQ(received, kLength);
  // The body opens as a status-1 object whose msg starts with x, and it ends by closing that
  // string and the object.
  EXPECT_EQ(head, R"({"status":1,"msg":"x)");
  EXPECT_EQ(tail, R"("})");
}

TEST_F(FaultsTest, AFaultWithoutCountHoldsUntilReset) {
  // Posting the admin JSON directly, with no count member, creates a fault that answers every list
  // request with 500.
  const auto answer =
      client_.Http().Post("/_admin/fault", R"({"path":"/game/list","kind":"error500"})", "application/json");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200);
  for (int i = 0; i < 2; ++i) {
    const auto list = client_.Http().Get("/game/list");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->status, 500);
  }
}

TEST_F(FaultsTest, AdminRefusesAFaultItCannotRead) {
  // Each body is refused with 400; among them are an unknown kind, a missing path, a negative
  // count and text that is not JSON.
  for (const char* body :
       {R"({"path":"*","kind":"no_such_kind"})", R"({"kind":"error500"})", R"({"path":"*","kind":"stall"})",
        R"({"path":"*","kind":"broken_record","param":"x"})", R"({"path":"*","kind":"error500","count":-1})",
        R"({"path":"*","kind":"body","param":3})", R"({"path":"*","kind":"huge_body","param":20})", "not json"}) {
    const auto answer = client_.Http().Post("/_admin/fault", body, "application/json");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 400) << body;
  }
}

}  // namespace
}  // namespace orvanta::test
