/*
 * Runs the startup steps end to end against the development service that ServiceFixture provides.
 * The tests drive it through service_ to publish builds and switch on faults. They cover a current
 * client that loads the login page without downloading, and a published build that is downloaded,
 * checked, started and copied over the client. They also cover exact matching of digests and
 * manifest messages, an unreachable service, and a broken catalogue record.
 */
#include "startup/startup_worker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "platform/own_path.h"
#include "service/http.h"
#include "service/md5.h"
#include "startup/catalogue.h"
#include "support/service_fixture.h"

namespace orvanta {
namespace {

namespace fs = std::filesystem;

// Adds a per-test folder. The client copy placed there is the path SelfUpdateStep treats as the
// running client, so the update copy and its note are looked for in the same folder.
class StartupWorkerTest : public test::ServiceFixture {
 protected:
  // A stand-in client in a folder of its own: the stand-in program with a
  // trailing mark, so its digest differs from the build the service publishes.
  fs::path StandIn(const std::string& mark) {
    const fs::path client = folder_ / "orvanta";
    fs::copy_file(ORVANTA_UPDATE_STAND_IN, client, fs::copy_options::overwrite_existing);
    // Appending the mark changes the copy's MD5, so it never matches a build published from
    // ORVANTA_UPDATE_STAND_IN itself.
    std::ofstream(client, std::ios::app | std::ios::binary) << mark;
    // owner_all replaces the copied permissions so the copy can be run and later overwritten.
    fs::permissions(client, fs::perms::owner_all);
    return client;
  }

  // Fetches the manifest text from the service. HttpGet's result is not checked, so the step under
  // test gets whatever text came back.
  std::string Manifest() {
    std::string answer;
    HttpGet(service_.ManifestUrl(), answer);
    return answer;
  }

  test::TempDir folder_;
};

TEST_F(StartupWorkerTest, ACurrentClientTakesTheAddressesAndTheCatalogueAndShowsTheLogin) {
  // Publishing this test's own executable makes the manifest digest match OwnExecutablePath, so
  // StartupWorker downloads nothing and goes on to the addresses, the catalogue and the login
  // page.
  service_.Publish(OwnExecutablePath());
  StartupWorker(*dialog_);
  EXPECT_EQ(page_.Names(), std::vector<std::string>{"LoadPage this://app/login/login.html"});
  EXPECT_FALSE(dialog_->CreateAccountUrl.Get().empty());
  EXPECT_NE(dialog_->GameNewsUrl.Get().find("?_time="), std::string::npos);
  EXPECT_EQ(dialog_->GameIds(),
            (std::vector<std::int32_t>{test::kSingleGameId, test::kSplitGameId, test::kUnicodeGameId}));

  const fs::path client = StandIn("release 1");
  service_.Publish(client);
  page_.Clear();
  // The published build is now the client copy itself, so the digests match: no update copy is
  // written and the page gets no call.
  ASSERT_EQ(SelfUpdateStep(*dialog_, Manifest(), client), StepResult::Continue);
  EXPECT_FALSE(fs::exists(folder_ / "orvanta.Update.bin"));
  EXPECT_TRUE(page_.Events().empty());
}

TEST_F(StartupWorkerTest, APublishedBuildIsDownloadedVerifiedStartedAndReplacesTheClient) {
  const fs::path client = StandIn("release 1");
  const test::PublishedBuild published = service_.Publish(ORVANTA_UPDATE_STAND_IN);
  // Stop with Exit as the last page event means the step started the downloaded copy and asked the
  // client to quit.
  ASSERT_EQ(SelfUpdateStep(*dialog_, Manifest(), client), StepResult::Stop);
  EXPECT_EQ(page_.Names().back(), "Exit");
  EXPECT_EQ(Md5HexOfFile(folder_ / "orvanta.Update.bin"), published.md5);

  const fs::path note = folder_ / "orvanta.Update.bin.note";
  // The stand-in creates the note before it writes it.
  for (int i = 0; i < 400 && (!fs::exists(note) || test::ReadFile(note).empty()); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(test::ReadFile(note), "replaced");
  EXPECT_EQ(Md5HexOfFile(client), published.md5);
}

TEST_F(StartupWorkerTest, DigestsAndMessagesMustMatchExactly) {
  const fs::path client = StandIn("release 1");
  // A lowercase form of the real digest. The step must refuse it because digests are compared
  // exactly, and the missing note shows nothing was started.
  const std::string lower = [] {
    std::string digest = Md5HexOfFile(ORVANTA_UPDATE_STAND_IN);
    for (char& c : digest) {
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return digest;
  }();
  service_.Publish(ORVANTA_UPDATE_STAND_IN, lower);
  EXPECT_EQ(SelfUpdateStep(*dialog_, Manifest(), client), StepResult::Stop);
  EXPECT_EQ(page_.Names().back(), "ExitWithMsg");
  EXPECT_FALSE(fs::exists(folder_ / "orvanta.Update.bin.note"));

  page_.Clear();
  // With the manifest msg forced to "OK", the step must stop with only ExitWithMsg, before any
  // download begins.
  service_.SetFault({.path = "/Update/orvanta/UpdateInfo.json", .kind = "manifest_msg", .text = "OK"});
  EXPECT_EQ(SelfUpdateStep(*dialog_, Manifest(), client), StepResult::Stop);
  EXPECT_EQ(page_.Names(), std::vector<std::string>{"ExitWithMsg"});
}

TEST_F(StartupWorkerTest, AnUnreachableServiceEndsInTheUpdateFailure) {
  ServiceSettings nowhere = Settings();
  // Port 1 on loopback is expected to refuse the connection, which StartupWorker must report with
  // the message key UpdateFaild.
  nowhere.ManifestUrl = "http://127.0.0.1:1/Update/orvanta/UpdateInfo.json";
  Dialog offline(page_, nowhere, work_.path());
  StartupWorker(offline);
  EXPECT_EQ(page_.Names(), std::vector<std::string>{"ExitWithMsg"});
  EXPECT_EQ(test::TextOf(page_.Events().front().arguments.front()), "UpdateFaild");
}

TEST_F(StartupWorkerTest, ABrokenCatalogueRecordFails) {
  service_.SetFault({.path = "/game/list", .kind = "broken_record", .text = "bad_id"});
  EXPECT_EQ(CatalogueStep(*dialog_), StepResult::Stop);
  EXPECT_EQ(page_.Names(), std::vector<std::string>{"ExitWithMsg"});
}

}  // namespace
}  // namespace orvanta
