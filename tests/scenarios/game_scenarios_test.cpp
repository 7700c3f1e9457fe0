// Games as the player handles them on the main page: installing the split game
// with pause, resume and stop; starting it through its updater plug-in, which
// replaces itself; the sign-in expiring at a start; adding an installed game to
// the list and taking it off again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "service/md5.h"
#include "tests/scenarios/scenario_fixture.h"

namespace orvanta::test {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A language text with its first placeholders filled by `values`, cut before
// the first placeholder left open.
std::string FilledPrefix(const std::string& format, const std::vector<std::string>& values) {
  std::string text;
  std::size_t next = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size()) {
      if (format[i + 1] == '%') {
        text.push_back('%');
      } else {
        if (next == values.size()) {
          return text;
        }
        text += values[next++];
      }
      ++i;
    } else {
      text.push_back(format[i]);
    }
  }
  return text;
}

class GameScenario : public ScenarioTest {
 protected:
  // The library file's entries: game id to folder.
  std::map<int, std::string> LibraryFile() const {
    std::map<int, std::string> entries;
    const Json file = Json::parse(ReadWorkFile("mygamelist.json"), nullptr, false);
    if (file.is_object() && file.value("msg", "") == "ok" && file.contains("list") && file.at("list").is_array()) {
      for (const Json& entry : file.at("list")) {
        entries[std::stoi(entry.value("id", "0"))] = entry.value("path", "");
      }
    }
    return entries;
  }

  // Presses the download button of the selected game and picks `folder`.
  void Download(ClientWindow& window, const fs::path& folder) {
    fs::create_directories(folder);
    ASSERT_TRUE(window.WaitFor("!document.getElementById('Download').disabled"));
    window.Click("#Download");
    ASSERT_TRUE(window.ChooseFolder(folder));
  }

  // Installs the split game into `folder` from the start and waits until the
  // page shows it installed.
  void Install(ClientWindow& window, const fs::path& folder) {
    ASSERT_NO_FATAL_FAILURE(Select(window, kSplitGameId));
    ASSERT_NO_FATAL_FAILURE(Download(window, folder));
    ASSERT_TRUE(window.WaitFor("document.querySelector('.GamePage2').offsetParent !== null"));
  }

  // Ticks the agreement box, presses start and agrees to the read agreement.
  void StartGame(ClientWindow& window) {
    if (window.Property("#agree", "checked") != "true") {
      window.Click("#agree");
    }
    ASSERT_TRUE(window.WaitFor("!document.getElementById('GameStart').disabled"));
    window.Click("#GameStart");
    ASSERT_TRUE(Eventually([&] {
      return window.DialogScript(
                 "return document.readyState === 'complete' && "
                 "Boolean(document.getElementById('agree'))") == "true";
    }));
    window.DialogScript(
        "const c = document.getElementById('content'); c.scrollTop = c.scrollHeight;"
        "document.getElementById('agree').click()");
  }

  static bool WaitForFile(const fs::path& file, bool present) {
    return Eventually([&] { return fs::exists(file) == present; });
  }

  int VolumeGets(const std::string& file) { return RequestCount("/clients/12/" + file, "GET"); }

  void StallVolume(const std::string& file) {
    service_.SetFault({.path = "/clients/12/" + file, .kind = "stall", .number = 600, .method = "GET"});
  }
};

TEST_F(GameScenario, TheSplitGameInstallsWithPauseResumeAndStop) {
  const std::unique_ptr<ClientWindow> window = Open();
  ASSERT_TRUE(window);
  ASSERT_NO_FATAL_FAILURE(SignIn(*window, kDemoAccount));
  ASSERT_NO_FATAL_FAILURE(Select(*window, kSplitGameId));
  EXPECT_EQ(window->Text("#Download"), Language(0, "GameDownLoad"));
  EXPECT_FALSE(window->Shown("#GameDownLoading"));

  // The second volume does not come: the first is in, the page shows the
  // transfer of the second.
  const fs::path library = Work() / "My Games";
  const fs::path temporary = library / "12~";
  const fs::path game = library / "12";
  StallVolume("12.z02");
  ASSERT_NO_FATAL_FAILURE(Download(*window, library));
  ASSERT_TRUE(window->WaitFor("document.getElementById('DownloadMsg').textContent.startsWith(" +
                              Quoted(FilledPrefix(Language(0, "DownloadMsg"), {"3", "4"})) + ")"));
  EXPECT_TRUE(window->Shown("#GameDownLoading"));
  EXPECT_TRUE(window->Shown("#dyndownload"));
  EXPECT_EQ(window->Property("#Download", "disabled"), "true");
  EXPECT_TRUE(window->WaitFor("/\\(\\d+%\\)$/.test(document.getElementById('Download').textContent)"));
  EXPECT_TRUE(fs::exists(temporary / "12.z01"));
  EXPECT_EQ(VolumeGets("12.z03"), 0);

  // Pause: the transfer ends, the button offers to resume, the files stay.
  window->Click("#pause");
  ASSERT_TRUE(window->WaitFor("document.getElementById('pause').className === 'pause2'"));
  EXPECT_TRUE(window->Shown("#GameDownLoading"));
  EXPECT_TRUE(fs::exists(temporary / "12.z01"));

  // Resume, with the last volume held back this time: the first volume is
  // not fetched again, and the transfer gets as far as the last one.
  service_.Reset();
  service_.ClearRequests();
  StallVolume("12.zip");
  window->Click("#pause");
  ASSERT_TRUE(window->WaitFor("document.getElementById('pause').className === 'pause'"));
  ASSERT_TRUE(window->WaitFor("document.getElementById('DownloadMsg').textContent.startsWith(" +
                              Quoted(FilledPrefix(Language(0, "DownloadMsg"), {"1", "4"})) + ")"));
  EXPECT_EQ(VolumeGets("12.z01"), 0);
  EXPECT_TRUE(fs::exists(temporary / "12.z03"));

  // Stop: the install is undone on disk and on the page.
  window->Click("#stop");
  ASSERT_TRUE(window->WaitFor("document.getElementById('GameDownLoading').hidden"));
  EXPECT_TRUE(window->WaitFor("!document.getElementById('Download').disabled"));
  EXPECT_EQ(window->Text("#Download"), Language(0, "GameDownLoad"));
  EXPECT_EQ(window->Text("#DownloadMsg"), "");
  EXPECT_TRUE(WaitForFile(temporary, false));
  EXPECT_FALSE(fs::exists(game));
  EXPECT_TRUE(LibraryFile().empty());

  // A new download starts from nothing and installs the game.
  service_.Reset();
  service_.ClearRequests();
  ASSERT_NO_FATAL_FAILURE(Download(*window, library));
  ASSERT_TRUE(window->WaitFor("document.querySelector('.GamePage2').offsetParent !== null"));
  EXPECT_EQ(window->Text("#GameStart"), Language(0, "GameStart"));
  EXPECT_GT(VolumeGets("12.z01"), 0);
  EXPECT_EQ(ReadFile(game / "GameId.txt"), "12");
  EXPECT_TRUE(fs::exists(game / "UpdateGame.so"));
  EXPECT_TRUE(fs::exists(game / "bin" / "starharbor.sh"));
  EXPECT_TRUE(fs::exists(game / "data" / "levels" / "harbor-02.map"));
  EXPECT_FALSE(fs::exists(temporary));
  EXPECT_EQ(LibraryFile(), (std::map<int, std::string>{{kSplitGameId, game.string()}}));
  EXPECT_TRUE(Eventually([&] { return RequestCount("/game/statistic") == 1; }));
  EXPECT_TRUE(window->Close());
}

TEST_F(GameScenario, AGameStartsThroughItsPluginWhichReplacesItselfAndAnExpiredSignInEndsAtTheLogin) {
  const std::unique_ptr<ClientWindow> window = Open();
  ASSERT_TRUE(window);
  ASSERT_NO_FATAL_FAILURE(SignIn(*window, kDemoAccount));
  const fs::path game = Work() / "Games" / "12";
  ASSERT_NO_FATAL_FAILURE(Install(*window, Work() / "Games"));
  ASSERT_TRUE(fs::exists(game / "UpdateGame.so"));

  // The plug-in has something to say first: while its box is up, the start
  // shows the plug-in's status and progress and the game is locked.
  std::ofstream(game / "demo-message.txt") << "Welcome back to Star Harbor";
  ASSERT_NO_FATAL_FAILURE(StartGame(*window));
  std::optional<MessageBoxTexts> box = window->WaitForMessageBox();
  ASSERT_TRUE(box);
  EXPECT_EQ(box->text, "Welcome back to Star Harbor");
  EXPECT_EQ(box->caption, Language(0, "remind"));
  EXPECT_TRUE(window->WaitFor("document.getElementById('UpdateMsg').textContent === 'Checking game files'"));
  EXPECT_TRUE(window->Shown("#dynupdate"));
  EXPECT_EQ(window->Script("return document.getElementById('dynupdate').dataset.value"), "\"0\"");
  EXPECT_EQ(window->Property("#GameStart", "disabled"), "true");
  EXPECT_TRUE(fs::exists(game / "AgreeFile.age"));
  EXPECT_TRUE(window->Dismiss());
  ASSERT_TRUE(
      window->WaitFor("document.getElementById('UpdateMsg').textContent === 'Starting game' && "
                      "document.getElementById('dynupdate').hidden"));
  EXPECT_TRUE(window->WaitFor("!document.getElementById('GameStart').disabled"));
  EXPECT_EQ(RequestCount("/user/check"), 1);

  // The plug-in brings a newer copy of itself (the test variant, which notes
  // its arguments) and asks to be replaced by it.
  fs::remove(game / "demo-message.txt");
  std::ofstream(game / "demo-replace") << "";
  fs::copy_file(ORVANTA_TEST_UPDATER, game / "UpdateGame.new.so");
  ASSERT_NO_FATAL_FAILURE(StartGame(*window));
  ASSERT_TRUE(WaitForFile(game / "start-arguments.txt", true));
  ASSERT_TRUE(
      window->WaitFor("document.getElementById('UpdateMsg').textContent === 'Starting game' && "
                      "!document.getElementById('GameStart').disabled"));
  EXPECT_FALSE(fs::exists(game / "UpdateGame.new.so"));
  EXPECT_EQ(Md5HexOfFile(game / "UpdateGame.so"), Md5HexOfFile(ORVANTA_TEST_UPDATER));
  std::string token;
  for (const ReceivedRequest& request : service_.Requests()) {
    if (request.path == "/user/check") {
      token = request.Param("token").value_or("");
    }
  }
  ASSERT_FALSE(token.empty());
  EXPECT_EQ(ReadFile(game / "start-arguments.txt"), "1 1 0 [" + game.string() + "] [" + token + "]\n");

  // The sign-in has expired by the next start: the player is told and sent
  // to the login page, and nothing starts.
  service_.ExpireTokens();
  service_.ExpireRefreshTokens();
  ASSERT_NO_FATAL_FAILURE(StartGame(*window));
  box = window->WaitForMessageBox();
  ASSERT_TRUE(box);
  EXPECT_EQ(box->text, Language(0, "InformationExpiration"));
  EXPECT_EQ(box->caption, Language(0, "remind"));
  EXPECT_TRUE(window->Dismiss());
  ASSERT_TRUE(window->WaitForPage("login"));
  EXPECT_EQ(window->Property("#username", "value"), Quoted(std::string(kDemoAccount.name)));
  EXPECT_EQ(RequestCount("/User/refresh"), 1);
  EXPECT_EQ(ReadFile(game / "start-arguments.txt"), "1 1 0 [" + game.string() + "] [" + token + "]\n");
  EXPECT_TRUE(window->Close());
}

TEST_F(GameScenario, AnInstalledGameAddedByItsFolderJoinsTheListAndCanLeaveIt) {
  // A game installed elsewhere: its folder with its plug-in.
  const fs::path elsewhere = Work() / "Lantern Lake";
  fs::create_directories(elsewhere);
  fs::copy_file(ORVANTA_DEMO_UPDATER, elsewhere / "UpdateGame.so");
  std::ofstream(elsewhere / "GameId.txt") << kSingleGameId;

  const std::unique_ptr<ClientWindow> window = Open();
  ASSERT_TRUE(window);
  ASSERT_NO_FATAL_FAILURE(SignIn(*window, kPlayerAccount));
  EXPECT_EQ(ShownList(*window), std::vector<int>{});

  window->Click("#AddGameButton");
  ASSERT_TRUE(window->ChooseFolder(elsewhere));
  const std::optional<MessageBoxTexts> box = window->WaitForMessageBox();
  ASSERT_TRUE(box);
  EXPECT_EQ(box->text, Language(0, "AddSuccess"));
  EXPECT_TRUE(window->Dismiss());
  ASSERT_TRUE(window->WaitFor("document.querySelectorAll('#items .GameEx').length === 1"));
  EXPECT_EQ(ShownList(*window), std::vector<int>{kSingleGameId});
  EXPECT_EQ(window->Text(EntryOf(kSingleGameId) + " span"), "Lantern Lake");
  EXPECT_EQ(service_.GameList(kPlayerAccount.name), std::vector<int>{kSingleGameId});
  EXPECT_TRUE(WaitForFile(Work() / "mygamelist.json", true));
  EXPECT_EQ(LibraryFile(), (std::map<int, std::string>{{kSingleGameId, elsewhere.string()}}));

  // Installed, so the game offers its start.
  ASSERT_NO_FATAL_FAILURE(Select(*window, kSingleGameId));
  EXPECT_TRUE(window->Shown(".GamePage2"));

  // The game's menu takes it off the list; the installed files stay.
  window->RightClick(EntryOf(kSingleGameId));
  ASSERT_TRUE(
      window->WaitFor("!document.getElementById('RightMenu').hidden && "
                      "!document.getElementById('Directory').disabled"));
  EXPECT_EQ(window->Text("#ListRemove"), Language(0, "ListRemove"));
  window->Click("#ListRemove");
  ASSERT_TRUE(window->WaitFor("document.querySelectorAll('#items .GameEx').length === 0"));
  EXPECT_EQ(service_.GameList(kPlayerAccount.name), std::vector<int>{});
  EXPECT_EQ(RequestCount("/game/del"), 1);
  EXPECT_FALSE(window->WaitForMessageBox(std::chrono::seconds(0)));
  EXPECT_TRUE(fs::exists(elsewhere / "UpdateGame.so"));
  EXPECT_EQ(LibraryFile(), (std::map<int, std::string>{{kSingleGameId, elsewhere.string()}}));
  EXPECT_TRUE(window->Close());
}

}  // namespace
}  // namespace orvanta::test
