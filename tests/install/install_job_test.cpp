/*
 * Runs whole installs against a local test service. Tests call InstallGame, Pause and Stop on the
 * fixture's dialog and wait for the background jobs with WaitForWorkers. They then check the
 * dialog's state, the game folder, the "~" temporary folder of volumes, the library file and the
 * GETs the service logged. Faults on one volume (a stall or an early close) let tests pause, stop
 * or fail midway and see what a later attempt fetches again. Game trees are compared by digest
 * with what the 7z tool extracts from the same published archive.
 */
#include "install/install_job.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "service/md5.h"
#include "settings/library_file.h"
#include "startup/catalogue.h"
#include "support/service_fixture.h"
#include "zip_fixture.h"

namespace orvanta {
namespace {

namespace fs = std::filesystem;

// Every regular file below `root` with its digest, by relative path.
std::map<std::string, std::string> TreeDigests(const fs::path& root) {
  std::map<std::string, std::string> digests;
  // Folders are left out, so two trees match when they hold the same files with the same contents,
  // whatever empty folders they have.
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    if (item.is_regular_file()) {
      digests[fs::relative(item.path(), root).string()] = Md5HexOfFile(item.path());
    }
  }
  return digests;
}

class InstallJobTest : public test::ServiceFixture {
 protected:
  void SetUp() override {
    // The catalogue step must succeed before any game can be installed. Clearing the requests
    // after it leaves only install traffic for VolumeOrder and WaitForRequest.
    page_.AnswerEnglishTexts();
    ASSERT_EQ(CatalogueStep(*dialog_), StepResult::Continue);
    service_.ClearRequests();
  }

  // What 7-Zip, an independent reader of split archives, makes of a game's
  // published archive.
  fs::path ExpectedTree(int id) {
    const fs::path archive =
        service_.DataDir() / "www" / "clients" / std::to_string(id) / (std::to_string(id) + ".zip");
    const fs::path tree = expected_ / std::to_string(id);
    // x keeps the archive's paths, -y answers yes to every prompt and -bd turns off the progress
    // display. The tree goes into the fixture's own temporary folder.
    const std::string command = "7z x -y -bd '-o" + tree.string() + "' '" + archive.string() + "' > /dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0);  // NOLINT(cert-env33-c): a fixed command line of the test's own
    return tree;
  }

  // The volumes fetched with GET, in the order their first range was asked for.
  std::vector<std::string> VolumeOrder(int id) {
    std::vector<std::string> order;
    const std::string prefix = "/clients/" + std::to_string(id) + "/";
    for (const test::ReceivedRequest& request : service_.Requests()) {
      if (request.method == "GET" && request.path.rfind(prefix, 0) == 0 &&
          (order.empty() || order.back() != request.path.substr(prefix.size()))) {
        const std::string name = request.path.substr(prefix.size());
        if (std::find(order.begin(), order.end(), name) == order.end()) {
          order.push_back(name);
        }
      }
    }
    return order;
  }

  // Waits until the service saw a GET of `path`.
  bool WaitForRequest(const std::string& path) {
    // 600 tries of 50 ms each, up to 30 s before giving up.
    for (int i = 0; i < 600; ++i) {
      for (const test::ReceivedRequest& request : service_.Requests()) {
        if (request.method == "GET" && request.path == path) {
          return true;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  std::string Folder() const { return (work_ / "Games").string(); }

  test::TempDir expected_;
};

TEST_F(InstallJobTest, InstallsTheSplitGameVolumeByVolume) {
  InstallGame(*dialog_, test::kSplitGameId, Folder());
  dialog_->WaitForWorkers();

  // The game goes into a folder named by its id, beside the "12~" folder that held its volumes.
  const fs::path game = fs::path(Folder()) / "12";
  EXPECT_EQ(dialog_->LocalFolder(test::kSplitGameId), game.string());
  EXPECT_EQ(TreeDigests(game), TreeDigests(ExpectedTree(test::kSplitGameId)));
  EXPECT_FALSE(fs::exists(fs::path(Folder()) / "12~"));
  // Volumes come in numbered order with the .zip last, each named once.
  EXPECT_EQ(VolumeOrder(test::kSplitGameId), (std::vector<std::string>{"12.z01", "12.z02", "12.z03", "12.zip"}));

  const LibraryFileContent library = ReadLibraryFile(work_ / "mygamelist.json");
  ASSERT_EQ(library.entries.size(), 1U);
  EXPECT_EQ(library.entries.front().first, test::kSplitGameId);
  // The service counted exactly one install.
  const auto statistics = service_.Statistics();
  ASSERT_EQ(statistics.size(), 1U);
  EXPECT_EQ(statistics.front().installs, 1);

  EXPECT_EQ(dialog_->GetDoWhat(test::kSplitGameId), kIdle);
  EXPECT_EQ(dialog_->GetDownloadMsg(test::kSplitGameId), "");
  EXPECT_EQ(dialog_->GetDownloadPross(test::kSplitGameId), 0);
  // The page was asked to refresh the game's status at least six times over the install.
  EXPECT_GE(page_.Count("RefreshGameStatus"), 6);
}

TEST_F(InstallJobTest, APausedInstallResumesWithoutFetchingCompleteVolumesAgain) {
  // Stalling the second volume holds the job in its download, so the pause lands while the first
  // volume is complete and the second is not.
  service_.SetFault({.path = "/clients/12/12.z02", .kind = "stall", .number = 60, .method = "GET"});
  InstallGame(*dialog_, test::kSplitGameId, Folder());
  ASSERT_TRUE(WaitForRequest("/clients/12/12.z02"));
  // The second Pause call below resumes the install.
  Pause(*dialog_, test::kSplitGameId);
  dialog_->WaitForWorkers();
  EXPECT_EQ(dialog_->GetDoWhat(test::kSplitGameId), kInstalling);
  EXPECT_EQ(dialog_->GetDownStatus(test::kSplitGameId), kPaused);
  // The complete first volume stays in the temporary folder while paused.
  EXPECT_TRUE(fs::exists(fs::path(Folder()) / "12~" / "12.z01"));

  // Reset drops the fault so the resumed download can finish.
  service_.Reset();
  service_.ClearRequests();
  Pause(*dialog_, test::kSplitGameId);
  dialog_->WaitForWorkers();
  // The resume starts at the volume that was cut short; 12.z01 is not asked for again.
  EXPECT_EQ(VolumeOrder(test::kSplitGameId), (std::vector<std::string>{"12.z02", "12.z03", "12.zip"}));
  EXPECT_TRUE(dialog_->IsInstall(test::kSplitGameId));
  EXPECT_EQ(dialog_->GetDoWhat(test::kSplitGameId), kIdle);
}

TEST_F(InstallJobTest, AResumeWaitingForTheJobItResumesDoesNotReviveAStoppedInstall) {
  service_.SetFault({.path = "/clients/12/12.z02", .kind = "stall", .number = 60, .method = "GET"});
  InstallGame(*dialog_, test::kSplitGameId, Folder());
  ASSERT_TRUE(WaitForRequest("/clients/12/12.z02"));
  // Paused and resumed at once: the running job never sees the pause, and the
  // resumed one waits for it. Then the player stops the install.
  Pause(*dialog_, test::kSplitGameId);
  Pause(*dialog_, test::kSplitGameId);
  Stop(*dialog_, test::kSplitGameId);
  // Reset releases the stalled request so the stopped job can end and WaitForWorkers returns.
  service_.Reset();
  dialog_->WaitForWorkers();
  EXPECT_EQ(dialog_->GetDoWhat(test::kSplitGameId), kIdle);
  EXPECT_FALSE(dialog_->IsInstall(test::kSplitGameId));
  EXPECT_FALSE(fs::exists(fs::path(Folder()) / "12~"));
  EXPECT_FALSE(fs::exists(fs::path(Folder()) / "12"));
}

TEST_F(InstallJobTest, StopRemovesBothFoldersAndReturnsTheGameToIdle) {
  service_.SetFault({.path = "/clients/12/12.z02", .kind = "stall", .number = 60, .method = "GET"});
  InstallGame(*dialog_, test::kSplitGameId, Folder());
  ASSERT_TRUE(WaitForRequest("/clients/12/12.z02"));
  Stop(*dialog_, test::kSplitGameId);
  // Stop sets the game idle at once, before the job has wound down.
  EXPECT_EQ(dialog_->GetDoWhat(test::kSplitGameId), kIdle);
  dialog_->WaitForWorkers();
  EXPECT_FALSE(fs::exists(fs::path(Folder()) / "12~"));
  EXPECT_FALSE(fs::exists(fs::path(Folder()) / "12"));
  EXPECT_EQ(dialog_->GetDoWhat(test::kSplitGameId), kIdle);
  EXPECT_EQ(dialog_->GetDownloadPross(test::kSplitGameId), 0);
  EXPECT_EQ(dialog_->GetDownloadMsg(test::kSplitGameId), "");
  EXPECT_FALSE(dialog_->IsInstall(test::kSplitGameId));
}

TEST_F(InstallJobTest, ADamagedVolumeFailsAndTheNextAttemptFetchesOnlyThatVolume) {
  // The z03 download is closed early, so that volume arrives short and the install fails.
  service_.SetFault({.path = "/clients/12/12.z03", .kind = "close_after", .number = 100, .method = "GET"});
  InstallGame(*dialog_, test::kSplitGameId, Folder());
  dialog_->WaitForWorkers();
  EXPECT_EQ(dialog_->GetDownloadMsg(test::kSplitGameId), "Installation failed!");
  EXPECT_EQ(dialog_->GetDoWhat(test::kSplitGameId), kIdle);
  EXPECT_FALSE(dialog_->IsInstall(test::kSplitGameId));
  // The volumes already fetched stay in the temporary folder after the failure.
  EXPECT_TRUE(fs::exists(fs::path(Folder()) / "12~" / "12.zip"));

  service_.Reset();
  service_.ClearRequests();
  InstallGame(*dialog_, test::kSplitGameId, Folder());
  dialog_->WaitForWorkers();
  // Only the damaged volume is fetched again; the others are reused from "12~".
  EXPECT_EQ(VolumeOrder(test::kSplitGameId), std::vector<std::string>{"12.z03"});
  EXPECT_TRUE(dialog_->IsInstall(test::kSplitGameId));
}

TEST_F(InstallJobTest, VolumesStayUntilTheLibraryFileNamesTheGame) {
  // A folder in the library file's place makes every save fail, as a crash
  // before the save would leave it.
  fs::create_directory(work_ / "mygamelist.json");
  InstallGame(*dialog_, test::kSplitGameId, Folder());
  dialog_->WaitForWorkers();
  // The game counts as installed even though the library file could not be saved.
  EXPECT_TRUE(dialog_->IsInstall(test::kSplitGameId));
  for (const char* volume : {"12.z01", "12.z02", "12.z03", "12.zip"}) {
    EXPECT_TRUE(fs::exists(fs::path(Folder()) / "12~" / volume)) << volume;
  }

  // The next run does not know the game, and installs it without a download.
  fs::remove(work_ / "mygamelist.json");
  service_.ClearRequests();
  // A fresh dialog over the same work folder stands for the next run.
  Dialog next(page_, Settings(), work_.path());
  ASSERT_EQ(CatalogueStep(next), StepResult::Continue);
  InstallGame(next, test::kSplitGameId, Folder());
  next.WaitForWorkers();
  EXPECT_TRUE(next.IsInstall(test::kSplitGameId));
  // No GETs at all: the kept volumes are used as they are, and once the library file is saved they
  // go.
  EXPECT_EQ(VolumeOrder(test::kSplitGameId), std::vector<std::string>{});
  EXPECT_FALSE(fs::exists(fs::path(Folder()) / "12~"));
  EXPECT_EQ(ReadLibraryFile(work_ / "mygamelist.json").entries.size(), 1U);
}

TEST_F(InstallJobTest, NonAsciiNamesSurviveAndAnUndecodableFolderStartsNothing) {
  InstallGame(*dialog_, test::kUnicodeGameId, "file://" + Folder());
  dialog_->WaitForWorkers();
  EXPECT_EQ(TreeDigests(fs::path(Folder()) / "21"), TreeDigests(ExpectedTree(test::kUnicodeGameId)));

  // A '%' with no hex digits after it cannot be decoded, so no job starts and nothing is fetched.
  InstallGame(*dialog_, test::kSingleGameId, Folder() + "/100%");
  dialog_->WaitForWorkers();
  EXPECT_FALSE(dialog_->IsInstall(test::kSingleGameId));
  EXPECT_EQ(VolumeOrder(test::kSingleGameId), std::vector<std::string>{});
}

// Whatever a served archive holds, the install ends failed or installed inside
// the game folder, with no partial file left and nothing beside it changed.
TEST_F(InstallJobTest, HostileArchivesStayInsideTheGameFolder) {
  const fs::path games(Folder());
  fs::create_directories(games / "canary");
  test::WriteFile(games / "canary/keep.txt", "keep");
  // 8 MiB of zeros against a declared 1 MiB.
  const std::string zeros(8U << 20U, '\0');
  const struct {
    const char* what;
    std::string archive;
    bool installed;
    std::map<std::string, std::string> tree;
  } cases[] = {
      {"a bomb past its declared size",
       test::MakeZip({{.name = "a.txt", .data = "a"},
                      {.name = "bomb.bin", .data = zeros, .deflate = true, .declaredSize = 1U << 20U}}),
       false,
       {{"a.txt", "a"}}},
      {"a file through a link",
       test::MakeZip({{.name = "up", .data = "../canary", .unixMode = 0120777}, {.name = "up/keep.txt", .data = "x"}}),
       false,
       {{"up", "../canary"}}},
      {"parent references",
       test::MakeZip({{.name = "../canary/keep.txt", .data = "x"}}),
       true,
       {{"canary", "<folder>"}, {"canary/keep.txt", "x"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case replaces the archive the service serves for game 7 before installing it again.
    test::WriteFile(service_.DataDir() / "www/clients/7/7.zip", c.archive);

    InstallGame(*dialog_, test::kSingleGameId, Folder());
    dialog_->WaitForWorkers();

    EXPECT_EQ(dialog_->GetDownloadMsg(test::kSingleGameId), c.installed ? "" : "Installation failed!");
    EXPECT_EQ(dialog_->IsInstall(test::kSingleGameId), c.installed);
    EXPECT_EQ(dialog_->GetDoWhat(test::kSingleGameId), kIdle);
    // The bomb case keeps a.txt, which came first, and leaves no bomb.bin. The parent reference
    // lands as canary/keep.txt inside the game folder.
    EXPECT_EQ(test::SnapshotTree(games / "7"), c.tree);
    // Everything in the games folder except game 7 must be as set up. The "7~" entries are dropped
    // because the archive can remain there after a failed install.
    std::map<std::string, std::string> beside = test::SnapshotTree(games, games / "7");
    beside.erase("7~");
    beside.erase("7~/7.zip");
    EXPECT_EQ(beside, (std::map<std::string, std::string>{{"canary", "<folder>"}, {"canary/keep.txt", "keep"}}));
  }
}

TEST(InstallJob, ALowerCaseDigestDownloadsEveryTimeAndStillInstalls) {
  test::TempDir data;
  test::DevService::MakeDemoContent(data.path());
  std::string catalogue = test::ReadFile(data / "catalogue.json");
  // The first volume record of the catalogue is game 7's only volume.
  const std::size_t at = catalogue.find("\"md5\":\"");
  ASSERT_NE(at, std::string::npos);
  // Lower-cases the 32 hex characters of that digest in place.
  for (std::size_t i = at + 7; i < at + 7 + 32; ++i) {
    catalogue[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(catalogue[i])));
  }
  test::WriteFile(data / "catalogue.json", catalogue);

  test::DevService service({.dataDir = data.path()});
  test::TempDir keys;
  // Points the config home at an empty temporary folder for this run; it is unset again at the
  // end.
  setenv("XDG_CONFIG_HOME", keys.path().c_str(), 1);
  test::TempDir work;
  test::PageRecorder page;
  page.AnswerEnglishTexts();
  // This test builds its own service and dialog, because the fixture's catalogue has the unchanged
  // digest.
  Dialog dialog(page, {service.BaseUrl(), service.ManifestUrl(), service.SignKey()}, work.path());
  ASSERT_EQ(CatalogueStep(dialog), StepResult::Continue);
  const GameEntry* entry = dialog.FindGame(test::kSingleGameId);
  ASSERT_NE(entry, nullptr);
  const std::string digest = entry->ClientInfo.front().second.get<std::string>("client_md5");
  // Makes sure the edit reached the dialog's copy of the digest.
  ASSERT_TRUE(
      std::any_of(digest.begin(), digest.end(), [](char c) { return std::islower(static_cast<unsigned char>(c)); }));

  // In both rounds the archive is fetched again, and each round still ends installed.
  for (int round = 0; round < 2; ++round) {
    service.ClearRequests();
    InstallGame(dialog, test::kSingleGameId, (work / "Games").string());
    dialog.WaitForWorkers();
    int gets = 0;
    for (const test::ReceivedRequest& request : service.Requests()) {
      gets += request.method == "GET" && request.path == "/clients/7/7.zip" ? 1 : 0;
    }
    EXPECT_GT(gets, 0) << "round " << round;
    EXPECT_TRUE(dialog.IsInstall(test::kSingleGameId));
  }
  unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace orvanta
