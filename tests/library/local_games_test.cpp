#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "library/add_local_game.h"
#include "library/agreement.h"
#include "library/bridge_functions.h"
#include "library/game_folders.h"
#include "library/uninstall_game.h"
#include "service_stub.h"
#include "settings/library_file.h"
#include "support/page_recorder.h"
#include "support/temp_dir.h"

namespace orvanta {
namespace {

namespace fs = std::filesystem;

constexpr std::int32_t kGame = 12;

// A work folder, a page, the service and a game folder holding the demo
// plug-in, ready to be added or uninstalled.
class LocalGamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CatalogueRecord record;
    record.Id = kGame;
    record.Name = "Twelve";
    dialog_.InsertGame(std::move(record));
    dialog_.Token.Set("tok");
    fs::create_directory(work_);
    MakeGameFolder(game_, kGame);
  }

  static void MakeGameFolder(const fs::path& folder, std::int32_t id) {
    fs::create_directories(folder / "data");
    fs::copy_file(ORVANTA_DEMO_UPDATER, folder / "UpdateGame.so");
    test::WriteFile(folder / "GameId.txt", std::to_string(id));
    test::WriteFile(folder / "data" / "level1.pak", "level");
    test::WriteFile(folder / "game.sh", "echo started > game-started\n");
  }

  LibraryFileContent LibraryFile() const { return ReadLibraryFile(work_ / kLibraryFile); }
  std::vector<test::ServiceStub::Request> RequestsTo(const std::string& path) const {
    std::vector<test::ServiceStub::Request> found;
    for (auto& request : service_.Requests()) {
      if (request.path == path) {
        found.push_back(request);
      }
    }
    return found;
  }
  static std::string Param(const test::ServiceStub::Request& request, const std::string& name) {
    const auto found = request.params.find(name);
    return found != request.params.end() ? found->second : std::string("(none)");
  }

  test::TempDir dir_;
  const fs::path work_ = dir_ / "work";
  test::TempDir games_;
  const fs::path game_ = games_ / "My Game";
  test::ServiceStub service_;
  test::PageRecorder page_;
  Dialog dialog_{page_, {service_.BaseUrl(), service_.BaseUrl() + "/m", "0123456789abcdef0123456789abcdef"}, work_};
};

using Entries = std::vector<std::pair<std::int32_t, std::string>>;

TEST_F(LocalGamesTest, AddingAListedGameReplacesItsFolderWithoutAskingTheService) {
  dialog_.SetUserGameList({kGame});
  dialog_.AddToLocalLibrary(kGame, "/old/place");

  EXPECT_EQ(AddLocalGame(dialog_, "file://" + games_.path().string() + "/My%20Game"), 0);

  EXPECT_EQ(dialog_.LocalFolder(kGame), game_.string());
  EXPECT_TRUE(service_.Requests().empty());
  EXPECT_EQ(page_.Names(), (std::vector<std::string>{"RefreshGameStatus", "RefreshGameStatus"}));
  EXPECT_EQ(LibraryFile().entries, (Entries{{kGame, game_.string()}}));
}

TEST_F(LocalGamesTest, AddingAnUnlistedGameAddsItToTheListFirst) {
  // Game 31 is in no catalogue: once the service has listed it, it counts as
  // installed all the same.
  const fs::path other = games_ / "thirty-one";
  MakeGameFolder(other, 31);
  service_.AnswerGameAdd(R"({"status":1,"game_list":[12,31]})");

  AddLocalGame(dialog_, other.string());

  const auto adds = RequestsTo("/game/add");
  ASSERT_EQ(adds.size(), 1U);
  EXPECT_EQ(Param(adds[0], "game_id"), "31");
  EXPECT_EQ(Param(adds[0], "token"), "tok");
  EXPECT_EQ(dialog_.UserGameList(), (std::vector<std::int32_t>{12, 31}));
  EXPECT_TRUE(dialog_.IsInstall(31));
  EXPECT_EQ(LibraryFile().entries, (Entries{{31, other.string()}}));
  EXPECT_EQ(page_.Count("Msg"), 1);  // ListAdd's "AddSuccess"
}

TEST_F(LocalGamesTest, AGameTheServiceRefusesIsNotRegistered) {
  service_.AnswerGameAdd(R"({"status":0})");

  AddLocalGame(dialog_, game_.string());

  EXPECT_EQ(RequestsTo("/game/add").size(), 1U);
  EXPECT_FALSE(dialog_.IsInstall(kGame));
  EXPECT_FALSE(fs::exists(work_ / kLibraryFile));
  const auto events = page_.Events();
  ASSERT_EQ(page_.Names(), (std::vector<std::string>{"Msg", "RefreshGameStatus"}));
  EXPECT_EQ(test::TextOf(events[0].arguments.at(0)), "OperationFailed");
}

TEST_F(LocalGamesTest, AFolderWithoutAUsablePluginShowsFailedLoad) {
  fs::remove(game_ / "UpdateGame.so");
  AddLocalGame(dialog_, game_.string());
  test::WriteFile(game_ / "UpdateGame.so", "not a library");
  AddLocalGame(dialog_, game_.string());

  EXPECT_EQ(page_.Names(), (std::vector<std::string>{"Msg", "Msg"}));
  EXPECT_EQ(test::TextOf(page_.Events()[0].arguments.at(0)), "FailedLoad");
  EXPECT_TRUE(service_.Requests().empty());
  EXPECT_TRUE(dialog_.LocalLibrary().empty());
}

TEST_F(LocalGamesTest, AFolderTextThatDoesNotDecodeDoesNothing) {
  AddLocalGame(dialog_, games_.path().string() + "/My%zzGame");
  EXPECT_TRUE(page_.Events().empty());
  EXPECT_TRUE(dialog_.LocalLibrary().empty());
}

TEST_F(LocalGamesTest, UninstallDeletesTheFolderForgetsTheGameAndReports) {
  dialog_.AddToLocalLibrary(kGame, game_.string());
  dialog_.AddToLocalLibrary(31, "/elsewhere/31");

  EXPECT_EQ(UninstallGame(dialog_, kGame), 0);
  dialog_.WaitForWorkers();

  EXPECT_FALSE(fs::exists(game_));
  EXPECT_TRUE(fs::exists(games_.path()));
  EXPECT_FALSE(dialog_.IsInstall(kGame));
  EXPECT_EQ(page_.Names(), std::vector<std::string>{"RefreshGameStatus"});
  EXPECT_EQ(LibraryFile().entries, (Entries{{31, "/elsewhere/31"}}));
  const auto reports = RequestsTo("/game/statistic");
  ASSERT_EQ(reports.size(), 1U);
  EXPECT_EQ(Param(reports[0], "type"), "0");
  EXPECT_EQ(Param(reports[0], "game"), "12");
}

TEST_F(LocalGamesTest, UninstallOfAGameNotInstalledDoesNothing) {
  UninstallGame(dialog_, kGame);
  dialog_.WaitForWorkers();
  EXPECT_TRUE(page_.Events().empty());
  EXPECT_TRUE(service_.Requests().empty());
  EXPECT_TRUE(fs::exists(game_));
}

// A folder that cannot be deleted, or one that must not be, leaves the game
// registered: no refresh, no file change, no report.
class UninstallRefusedTest : public LocalGamesTest, public ::testing::WithParamInterface<const char*> {
 protected:
  std::string Folder() {
    const std::string which = GetParam();
    if (which == "procfs") {
      // Nothing in procfs can be deleted, not even by root.
      return "/proc/self/fdinfo";
    }
    if (which == "work folder") {
      return work_.string();
    }
    if (which == "folder holding the work folder") {
      return dir_.path().string();
    }
    if (which == "relative path to the work folder") {
      return ".";
    }
    return {};
  }
};

TEST_P(UninstallRefusedTest, LeavesEverythingAsItWas) {
  const test::CurrentFolder here(work_);
  const std::string folder = Folder();
  dialog_.AddToLocalLibrary(kGame, folder);
  test::WriteFile(work_ / "keep.txt", "keep");

  UninstallGame(dialog_, kGame);
  dialog_.WaitForWorkers();

  EXPECT_EQ(dialog_.LocalFolder(kGame), folder);
  EXPECT_TRUE(fs::exists(work_ / "keep.txt"));
  EXPECT_TRUE(page_.Events().empty());
  EXPECT_FALSE(fs::exists(work_ / kLibraryFile));
  EXPECT_TRUE(service_.Requests().empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, UninstallRefusedTest,
                         ::testing::Values("procfs", "work folder", "folder holding the work folder",
                                           "relative path to the work folder", "empty"),
                         [](const auto& testInfo) {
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
  test::WriteFile(game_ / "locked" / "save.dat", "save");
  chmod((game_ / "locked").c_str(), 0555);
  dialog_.AddToLocalLibrary(kGame, game_.string());

  UninstallGame(dialog_, kGame);
  dialog_.WaitForWorkers();
  chmod((game_ / "locked").c_str(), 0755);

  EXPECT_TRUE(fs::exists(game_ / "locked" / "save.dat"));
  EXPECT_TRUE(dialog_.IsInstall(kGame));
  EXPECT_TRUE(page_.Events().empty());
  EXPECT_TRUE(service_.Requests().empty());
}

TEST_F(LocalGamesTest, AgreementMarkerFollowsSaveAgreement) {
  dialog_.AddToLocalLibrary(kGame, game_.string());
  const fs::path marker = game_ / "AgreeFile.age";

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

TEST_F(LocalGamesTest, FolderQueriesCreateTheirFolders) {
  const fs::path work = dir_ / "not" / "yet";
  Dialog dialog(page_, {}, work);
  EXPECT_EQ(GetMyFolder(dialog), work.string());
  EXPECT_TRUE(fs::is_directory(work));
  EXPECT_EQ(GetDefaultFolder(dialog), (work / "Games").string());
  EXPECT_TRUE(fs::is_directory(work / "Games"));
}

TEST_F(LocalGamesTest, BridgeRegistersTheLocalGameFunctions) {
  ScriptBridge bridge;
  RegisterBridgeFunctions(bridge, dialog_);
  dialog_.AddToLocalLibrary(kGame, game_.string());
  const ScriptArgument twelve = ScriptArgument::Number(kGame);

  EXPECT_EQ(bridge.Dispatch("GetDefaultFolder", {}), ScriptValue::SystemText((work_ / "Games").string()));
  EXPECT_EQ(bridge.Dispatch("GetMyFolder", {}), ScriptValue::SystemText(work_.string()));
  EXPECT_EQ(bridge.Dispatch("SaveAgreement", {twelve, ScriptArgument::Number(0)}), ScriptValue::Integer(0));
  EXPECT_EQ(bridge.Dispatch("IsAgreeAgreement", {twelve}), ScriptValue::Integer(1));
  EXPECT_EQ(bridge.Dispatch("OpenUrl", {ScriptArgument::Number(6)}), ScriptValue::Integer(0));
  EXPECT_FALSE(bridge.Dispatch("SaveAgreement", {twelve}).has_value());
  EXPECT_FALSE(bridge.Dispatch("AddLocalGame", {}).has_value());
  EXPECT_FALSE(bridge.Dispatch("UninstallGame", {}).has_value());
  EXPECT_FALSE(bridge.Dispatch("StartGame", {}).has_value());

  // StartGame checks the sign-in, then launches through the plug-in.
  EXPECT_EQ(bridge.Dispatch("StartGame", {twelve}), ScriptValue::Integer(0));
  dialog_.WaitForWorkers();
  EXPECT_EQ(RequestsTo("/user/check").size(), 1U);
  EXPECT_EQ(dialog_.GetStartPross(kGame), 200);
  EXPECT_EQ(dialog_.GetDoWhat(kGame), kIdle);

  EXPECT_EQ(bridge.Dispatch("UninstallGame", {twelve}), ScriptValue::Integer(0));
  dialog_.WaitForWorkers();
  EXPECT_FALSE(fs::exists(game_));
}

}  // namespace
}  // namespace orvanta
