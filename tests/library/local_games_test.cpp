#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "library/add_local_game.h"
#include "library/agreement.h"
#include "library/bridge_functions.h"
#include "library/game_folders.h"
#include "library/uninstall_game.h"
#include "service/endpoints.h"
#include "service/md5.h"
#include "service/signing.h"
#include "settings/library_file.h"
#include "support/service_fixture.h"

namespace orvanta {
namespace {

namespace fs = std::filesystem;

// The game the fixture puts into the catalogue and builds the default folder for; each test adds
// it to the player's list or to the local library itself.
constexpr std::int32_t kGame = test::kSplitGameId;

// Builds a folder that AddLocalGame accepts: the demo updater copied in as UpdateGame.so,
// GameId.txt holding `id` as decimal text, one data file, and a game.sh that leaves a game-started
// file in the folder it runs in.
void MakeGameFolder(const fs::path& folder, std::int32_t id) {
  fs::create_directories(folder / "data");
  fs::copy_file(ORVANTA_DEMO_UPDATER, folder / "UpdateGame.so");
  test::WriteFile(folder / "GameId.txt", std::to_string(id));
  test::WriteFile(folder / "data" / "level1.pak", "level");
  test::WriteFile(folder / "game.sh", "echo started > game-started\n");
}

// A player signed in to the dev service, and a game folder holding the demo
// plug-in, ready to be added or uninstalled. The working folder lies inside a
// test folder of its own, so that nothing outside it is at stake.
class LocalGamesTest : public test::ServiceFixture {
 protected:
  // The work folder must exist before the Dialog is built on it. Requests are cleared last, so
  // that the login sent by SignIn does not count against the tests that expect no request at all.
  void SetUp() override {
    fs::create_directory(workFolder_);
    dialog_ = std::make_unique<Dialog>(page_, Settings(), workFolder_);
    CatalogueRecord record;
    record.Id = kGame;
    record.Name = "Star Harbor";
    dialog_->InsertGame(std::move(record));
    SignIn();
    MakeGameFolder(game_, kGame);
    service_.ClearRequests();
  }

  // Logs in with the account name and the hex MD5 of its password; a missing token or refresh
  // token is stored as an empty string.
  void SignIn() {
    const TokenAnswer answer = DecodeTokenAnswer(SendRequest(LoginRequest(
        Settings(), std::string(test::kPlayerAccount.name), Md5Hex(test::kPlayerAccount.password), TimeStamp())));
    ASSERT_EQ(answer.status, 1);
    dialog_->Token.Set(answer.token.value_or(""));
    dialog_->RefreshToken.Set(answer.refreshToken.value_or(""));
  }

  LibraryFileContent LibraryFile() const { return ReadLibraryFile(workFolder_ / kLibraryFile); }
  // Keeps the recorded requests whose path matches exactly, in the order they were received.
  std::vector<test::ReceivedRequest> RequestsTo(const std::string& path) {
    std::vector<test::ReceivedRequest> found;
    for (auto& request : service_.Requests()) {
      if (request.path == path) {
        found.push_back(request);
      }
    }
    return found;
  }
  // Reads the service's usage counters; a game with no counter row gives 0, the same as a game
  // never reported.
  std::int64_t Uninstalls(int game) {
    for (const test::UsageCount& usage : service_.Statistics()) {
      if (usage.game == game) {
        return usage.uninstalls;
      }
    }
    return 0;
  }

  const fs::path workFolder_ = work_ / "work";
  test::TempDir games_;
  // The space in the name is what the "My%20Game" address in the first test decodes to.
  const fs::path game_ = games_ / "My Game";
};

using Entries = std::vector<std::pair<std::int32_t, std::string>>;

// The game is already on the list and recorded at another folder, so only the folder changes. Two
// RefreshGameStatus events arrive, and the file holds the new folder alone.
TEST_F(LocalGamesTest, AddingAListedGameReplacesItsFolderWithoutAskingTheService) {
  dialog_->SetUserGameList({kGame});
  dialog_->AddToLocalLibrary(kGame, "/old/place");

  EXPECT_EQ(AddLocalGame(*dialog_, "file://" + games_.path().string() + "/My%20Game"), 0);

  EXPECT_EQ(dialog_->LocalFolder(kGame), game_.string());
  EXPECT_TRUE(service_.Requests().empty());
  EXPECT_EQ(page_.Names(), (std::vector<std::string>{"RefreshGameStatus", "RefreshGameStatus"}));
  EXPECT_EQ(LibraryFile().entries, (Entries{{kGame, game_.string()}}));
}

// One /game/add request carries the id. After it the game is on the service's list and on the
// client's, it counts as installed and is written to the file. Its success message is the only
// Msg.
TEST_F(LocalGamesTest, AddingAnUnlistedGameAddsItToTheListFirst) {
  // The client's catalogue lacks this game: once the service has listed it, it
  // counts as installed all the same.
  const std::int32_t other = test::kSingleGameId;
  const fs::path folder = games_ / "lake";
  MakeGameFolder(folder, other);

  AddLocalGame(*dialog_, folder.string());

  const auto adds = RequestsTo("/game/add");
  ASSERT_EQ(adds.size(), 1U);
  EXPECT_EQ(adds[0].Param("game_id"), std::to_string(other));
  EXPECT_EQ(service_.GameList(test::kPlayerAccount.name), std::vector<int>{other});
  EXPECT_EQ(dialog_->UserGameList(), std::vector<std::int32_t>{other});
  EXPECT_TRUE(dialog_->IsInstall(other));
  EXPECT_EQ(LibraryFile().entries, (Entries{{other, folder.string()}}));
  EXPECT_EQ(page_.Count("Msg"), 1);  // ListAdd's "AddSuccess"
}

// After the refusal nothing is recorded, so no library file is even created. The page gets the
// failure message first, then one refresh.
TEST_F(LocalGamesTest, AGameTheServiceRefusesIsNotRegistered) {
  const fs::path folder = games_ / "unknown";
  MakeGameFolder(folder, 404);

  AddLocalGame(*dialog_, folder.string());

  EXPECT_EQ(RequestsTo("/game/add").size(), 1U);
  EXPECT_FALSE(dialog_->IsInstall(404));
  EXPECT_FALSE(fs::exists(workFolder_ / kLibraryFile));
  ASSERT_EQ(page_.Names(), (std::vector<std::string>{"Msg", "RefreshGameStatus"}));
  EXPECT_EQ(test::TextOf(page_.Events()[0].arguments.at(0)), "OperationFailed");
}

// A missing plug-in and a file that does not load as a library fail in the same way: one
// FailedLoad message each, with no request sent and no entry made.
TEST_F(LocalGamesTest, AFolderWithoutAUsablePluginShowsFailedLoad) {
  fs::remove(game_ / "UpdateGame.so");
  AddLocalGame(*dialog_, game_.string());
  test::WriteFile(game_ / "UpdateGame.so", "not a library");
  AddLocalGame(*dialog_, game_.string());

  EXPECT_EQ(page_.Names(), (std::vector<std::string>{"Msg", "Msg"}));
  EXPECT_EQ(test::TextOf(page_.Events()[0].arguments.at(0)), "FailedLoad");
  EXPECT_TRUE(service_.Requests().empty());
  EXPECT_TRUE(dialog_->LocalLibrary().empty());
}

// "%zz" is not a valid percent escape, so the text is dropped before anything is shown or checked.
TEST_F(LocalGamesTest, AFolderTextThatDoesNotDecodeDoesNothing) {
  AddLocalGame(*dialog_, games_.path().string() + "/My%zzGame");
  EXPECT_TRUE(page_.Events().empty());
  EXPECT_TRUE(dialog_->LocalLibrary().empty());
}

// Only the game's own folder is deleted, not the folder holding it. The other entry stays in the
// file, and one statistic report of type 0 raises the uninstall count to 1.
TEST_F(LocalGamesTest, UninstallDeletesTheFolderForgetsTheGameAndReports) {
  dialog_->AddToLocalLibrary(kGame, game_.string());
  dialog_->AddToLocalLibrary(31, "/elsewhere/31");

  EXPECT_EQ(UninstallGame(*dialog_, kGame), 0);
  dialog_->WaitForWorkers();

  EXPECT_FALSE(fs::exists(game_));
  EXPECT_TRUE(fs::exists(games_.path()));
  EXPECT_FALSE(dialog_->IsInstall(kGame));
  EXPECT_EQ(page_.Names(), std::vector<std::string>{"RefreshGameStatus"});
  EXPECT_EQ(LibraryFile().entries, (Entries{{31, "/elsewhere/31"}}));
  const auto reports = RequestsTo("/game/statistic");
  ASSERT_EQ(reports.size(), 1U);
  EXPECT_EQ(reports[0].Param("type"), "0");
  EXPECT_EQ(Uninstalls(kGame), 1);
}

// With no local entry there is nothing to delete and nothing to report, and the game folder stays.
TEST_F(LocalGamesTest, UninstallOfAGameNotInstalledDoesNothing) {
  UninstallGame(*dialog_, kGame);
  dialog_->WaitForWorkers();
  EXPECT_TRUE(page_.Events().empty());
  EXPECT_TRUE(service_.Requests().empty());
  EXPECT_TRUE(fs::exists(game_));
}

// A folder that cannot be deleted, or one that must not be, leaves the game
// registered: no refresh, no file change, no report.
class UninstallRefusedTest : public LocalGamesTest, public ::testing::WithParamInterface<const char*> {
 protected:
  // The parameter is copied into a std::string so that == compares text and not pointers. "empty"
  // reaches none of the branches and gives an empty folder.
  std::string Folder() {
    const std::string which = GetParam();
    if (which == "procfs") {
      // Nothing in procfs can be deleted, not even by root.
      return "/proc/self/fdinfo";
    }
    if (which == "work folder") {
      return workFolder_.string();
    }
    if (which == "folder holding the work folder") {
      return work_.path().string();
    }
    if (which == "relative path to the work folder") {
      return ".";
    }
    return {};
  }
};

TEST_P(UninstallRefusedTest, LeavesEverythingAsItWas) {
  // Makes "." resolve to the work folder for the relative-path case; keep.txt then shows that
  // nothing inside the work folder was removed.
  const test::CurrentFolder here(workFolder_);
  const std::string folder = Folder();
  dialog_->AddToLocalLibrary(kGame, folder);
  test::WriteFile(workFolder_ / "keep.txt", "keep");

  UninstallGame(*dialog_, kGame);
  dialog_->WaitForWorkers();

  EXPECT_EQ(dialog_->LocalFolder(kGame), folder);
  EXPECT_TRUE(fs::exists(workFolder_ / "keep.txt"));
  EXPECT_TRUE(page_.Events().empty());
  EXPECT_FALSE(fs::exists(workFolder_ / kLibraryFile));
  EXPECT_TRUE(service_.Requests().empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, UninstallRefusedTest,
                         ::testing::Values("procfs", "work folder", "folder holding the work folder",
                                           "relative path to the work folder", "empty"),
                         [](const auto& testInfo) {
                           // Test names allow only letters, digits and underscores, so spaces are
                           // dropped: "work folder" becomes "workfolder".
                           std::string name;
                           for (const char c : std::string(testInfo.param)) {
                             if (c != ' ') {
                               name += c;
                             }
                           }
                           return name;
                         });

TEST_F(LocalGamesTest, UninstallStoppedByAFileItCannotDeleteKeepsTheGame) {
  if (geteuid() == 0) {
    GTEST_SKIP() << "permissions do not stop root; the procfs case covers the failure path";
  }
  fs::create_directory(game_ / "locked");
  test::WriteFile(game_ / "locked" / "save.dat", "save");
  // Mode 0555 makes the subfolder read-only, so its entry cannot be removed and the deletion stops
  // partway through. Mode 0755 is restored afterwards so the temporary folder can be cleaned up.
  chmod((game_ / "locked").c_str(), 0555);
  dialog_->AddToLocalLibrary(kGame, game_.string());

  UninstallGame(*dialog_, kGame);
  dialog_->WaitForWorkers();
  chmod((game_ / "locked").c_str(), 0755);

  EXPECT_TRUE(fs::exists(game_ / "locked" / "save.dat"));
  EXPECT_TRUE(dialog_->IsInstall(kGame));
  EXPECT_TRUE(page_.Events().empty());
  EXPECT_TRUE(service_.Requests().empty());
}

// A call with the arity a function expects returns a value; a call with the wrong number of
// arguments returns none, as the SaveAgreement call with one argument and the empty calls show.
TEST_F(LocalGamesTest, BridgeRegistersTheLocalGameFunctions) {
  ScriptBridge bridge;
  RegisterBridgeFunctions(bridge, *dialog_);
  dialog_->AddToLocalLibrary(kGame, game_.string());
  const ScriptArgument game = ScriptArgument::Number(kGame);

  EXPECT_EQ(bridge.Dispatch("GetDefaultFolder", {}), ScriptValue{SystemText{(workFolder_ / "Games").string()}});
  EXPECT_EQ(bridge.Dispatch("GetMyFolder", {}), ScriptValue{SystemText{workFolder_.string()}});
  EXPECT_EQ(bridge.Dispatch("SaveAgreement", {game, ScriptArgument::Number(0)}), ScriptValue{std::int32_t{0}});
  EXPECT_EQ(bridge.Dispatch("IsAgreeAgreement", {game}), ScriptValue{std::int32_t{1}});
  // Index 6 has no address, yet OpenUrl still answers 0.
  EXPECT_EQ(bridge.Dispatch("OpenUrl", {ScriptArgument::Number(6)}), ScriptValue{std::int32_t{0}});
  EXPECT_FALSE(bridge.Dispatch("SaveAgreement", {game}).has_value());
  EXPECT_FALSE(bridge.Dispatch("AddLocalGame", {}).has_value());
  EXPECT_FALSE(bridge.Dispatch("UninstallGame", {}).has_value());
  EXPECT_FALSE(bridge.Dispatch("StartGame", {}).has_value());

  // StartGame checks the sign-in, then launches through the plug-in.
  EXPECT_EQ(bridge.Dispatch("StartGame", {game}), ScriptValue{std::int32_t{0}});
  dialog_->WaitForWorkers();
  EXPECT_EQ(RequestsTo("/user/check").size(), 1U);
  // After the start finishes, the progress reads 200 and the game is back to kIdle.
  EXPECT_EQ(dialog_->GetStartPross(kGame), 200);
  EXPECT_EQ(dialog_->GetDoWhat(kGame), kIdle);

  EXPECT_EQ(bridge.Dispatch("UninstallGame", {game}), ScriptValue{std::int32_t{0}});
  dialog_->WaitForWorkers();
  EXPECT_FALSE(fs::exists(game_));
}

// The marker and the folder queries need no service.
class LocalFilesTest : public ::testing::Test {
 protected:
  test::TempDir dir_;
  test::PageRecorder page_;
  // The work folder is two levels deep and not created in advance; FolderQueriesCreateTheirFolders
  // shows that the queries make it.
  Dialog dialog_{page_, {}, dir_ / "work" / "here"};
};

// The marker is AgreeFile.age in the game's folder. A choice of 0 creates an empty marker if none
// exists, and any other value, such as 7, removes it. IsAgreeAgreement reports 1 only while the
// marker is there.
TEST_F(LocalFilesTest, AgreementMarkerFollowsSaveAgreement) {
  const fs::path game = dir_ / "game";
  fs::create_directory(game);
  dialog_.AddToLocalLibrary(kGame, game.string());
  const fs::path marker = game / "AgreeFile.age";

  EXPECT_EQ(IsAgreeAgreement(dialog_, kGame), 0);
  EXPECT_EQ(SaveAgreement(dialog_, kGame, 0), 0);
  EXPECT_EQ(IsAgreeAgreement(dialog_, kGame), 1);
  EXPECT_EQ(fs::file_size(marker), 0U);
  // An existing marker is never rewritten.
  test::WriteFile(marker, "kept");
  SaveAgreement(dialog_, kGame, 0);
  EXPECT_EQ(test::ReadFile(marker), "kept");
  EXPECT_EQ(SaveAgreement(dialog_, kGame, 7), 0);
  EXPECT_EQ(IsAgreeAgreement(dialog_, kGame), 0);
  EXPECT_FALSE(fs::exists(marker));

  // A game not installed has no marker, and gets none.
  EXPECT_EQ(SaveAgreement(dialog_, 31, 0), 0);
  EXPECT_EQ(IsAgreeAgreement(dialog_, 31), 0);
}

TEST_F(LocalFilesTest, FolderQueriesCreateTheirFolders) {
  const fs::path work = dir_ / "work" / "here";
  EXPECT_EQ(GetMyFolder(dialog_), work.string());
  EXPECT_TRUE(fs::is_directory(work));
  EXPECT_EQ(GetDefaultFolder(dialog_), (work / "Games").string());
  EXPECT_TRUE(fs::is_directory(work / "Games"));
}

}  // namespace
}  // namespace orvanta
