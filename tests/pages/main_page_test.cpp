/*
 * Tests the main page against the fixture's canned games, seeded so that each entry stands for one
 * state. Game 9 is installed and agreed, 10 is launching (doWhat 2), 5 is downloading (doWhat 1),
 * 6 is a paused download (downStatus 1), and 7 is untouched. The page learns about the games
 * through the bridge functions that read `games` and `list`. Tests select entries through the
 * page's own functions, read the DOM back, check program-side calls through CountCalls, and push
 * calls into the page with CallFromWorker or host->CallPage.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/pages/pages_fixture.h"

namespace orvanta::test {
namespace {

constexpr const char* kMainPage = "this://app/main/main.html";

class MainPage : public PagesTest {
 protected:
  void SetUp() override {
    PagesTest::SetUp();
    // Fields left out of each initializer keep CannedGame's defaults.
    games[9] = CannedGame{.name = "Starfall Odyssey", .installed = true, .agreed = true};
    games[10] = CannedGame{
        .name = "Meadow Tales", .installed = true, .doWhat = 2, .startPross = 120, .startMsg = "Starting..."};
    games[5] = CannedGame{.name = "Iron Legion", .doWhat = 1, .downloadPross = 101, .downloadMsg = "File 2/3: 66%"};
    games[6] =
        CannedGame{.name = "Crystal Drift", .doWhat = 1, .downStatus = 1, .downloadPross = 50, .downloadMsg = "paused"};
    games[7] = CannedGame{.name = "Ember Road"};
    // UpdateUserGameList adds the entries in this order.
    list = {9, 10, 5, 6, 7};
  }

  void Open(int row) {
    Load(kMainPage, row);
    // Six entries: the news entry, whose value is 0, plus the five listed games. The second wait
    // makes sure an entry has been selected before a test reads it.
    ASSERT_TRUE(WaitFor("document.querySelectorAll('#items .Game').length === 6"));
    ASSERT_TRUE(WaitFor("document.querySelector('#items .Game.checked')"));
  }

  // Selects the list entry of `id` as a click does and waits until its bar
  // has been drawn from the program's answers.
  void Select(int id) { Script("await selectEntry(" + std::to_string(id) + "); await RefreshGameStatus();"); }

  std::string Shown(const std::string& selector) {
    // The selector is spliced into a double-quoted script string, so selectors here must use
    // single quotes inside.
    return Script("const e = document.querySelector(\"" + selector + "\"); return e.offsetParent !== null");
  }
  std::string Disabled(const std::string& id) {
    return Script("return document.getElementById('" + id + "').disabled");
  }
};

TEST_F(MainPage, StartsWithTheNewsEntryAndTheTextsOfTheRow) {
  Open(2);
  // The news entry, with value 0, is the one selected at start.
  EXPECT_EQ(Script("return document.querySelector('#items .Game.checked').value"), "\"0\"");
  EXPECT_EQ(Script("return document.querySelector('#items .Game').textContent"), "\"Game News\"");
  EXPECT_EQ(Script("return document.getElementById('homepage').textContent"), "\"Home\"");
  EXPECT_EQ(Script("return document.getElementById('Setting').getAttribute('tooltip')"), "\"Settings\"");
  EXPECT_EQ(Shown(".GamePage2"), "false");
  EXPECT_EQ(Shown(".GamePage3"), "false");
  // The tray icon has gone up with the row's menu texts.
  EXPECT_EQ(Script("return document.getElementById('reveal').textContent"), "\"Show Window\"");

  // A plain click on an entry also selects it and shows its game page.
  Script("document.querySelector('#items .Game[value=\"9\"]').click()");
  EXPECT_TRUE(WaitFor("document.querySelector('.GamePage2').offsetParent !== null"));
  EXPECT_EQ(Script("return document.querySelector('#items .Game.checked').value"), "\"9\"");
}

TEST_F(MainPage, AnInstalledGameOffersItsStartButton) {
  Open(2);
  Select(9);
  EXPECT_EQ(Shown(".GamePage2"), "true");
  EXPECT_EQ(Shown(".GamePage3"), "false");
  // An installed game with no job running shows the agreement box, not the launch bar.
  EXPECT_EQ(Shown("#UserAgreement"), "true");
  EXPECT_EQ(Shown("#dynupdate"), "false");
  EXPECT_EQ(Disabled("GameStart"), "false");
  EXPECT_EQ(Script("return document.getElementById('GameStart').textContent"), "\"Start Game\"");
  // Game 9 has its own background, with white names.
  EXPECT_EQ(Script("return document.body.style.backgroundImage.includes('game9.png')"), "true");
  EXPECT_EQ(Script("return getComputedStyle(document.querySelector('#items .Game span')).color"),
            "\"rgb(255, 255, 255)\"");
  Snapshot("main-row2");

  // Unticking the agreement disables the start button at once, before any
  // answer of the program.
  EXPECT_EQ(Script("document.getElementById('agree').click(); return document.getElementById('GameStart').disabled"),
            "true");
  // The canned SaveAgreement stores agreed as "second argument == 0", so 1 means not agreed and
  // the button stays disabled after the refresh. Ticking again sends 0, which re-enables it.
  ASSERT_TRUE(RunUntil([&] { return CountCalls("SaveAgreement(9,1)") == 1; }));
  Script("await RefreshGameStatus()");
  EXPECT_EQ(Disabled("GameStart"), "true");
  Script("document.getElementById('agree').click()");
  ASSERT_TRUE(RunUntil([&] { return CountCalls("SaveAgreement(9,0)") == 1; }));
  Script("await RefreshGameStatus()");
  EXPECT_EQ(Disabled("GameStart"), "false");
}

TEST_F(MainPage, ALaunchingGameLocksItsButtonsAndShowsItsProgress) {
  Open(2);
  Select(10);
  // doWhat 2 is above 0, so GameIsLock answers true and both buttons are locked.
  EXPECT_EQ(Disabled("GameStart"), "true");
  EXPECT_EQ(Disabled("Download"), "true");
  EXPECT_EQ(Shown("#UserAgreement"), "false");
  EXPECT_EQ(Shown("#dynupdate"), "true");
  // The bar's value echoes the canned startPross of 120.
  EXPECT_EQ(Script("return document.getElementById('dynupdate').dataset.value"), "\"120\"");
  EXPECT_EQ(Script("return document.getElementById('UpdateMsg').textContent"), "\"Starting...\"");
  EXPECT_EQ(Script("return document.body.style.backgroundImage.includes('game10.png')"), "true");
  EXPECT_EQ(Script("return getComputedStyle(document.querySelector('#items .Game span')).color"), "\"rgb(0, 0, 0)\"");
}

TEST_F(MainPage, AnInstallShowsItsProgressPauseStateAndPercentage) {
  Open(2);
  Select(5);
  EXPECT_EQ(Shown(".GamePage3"), "true");
  EXPECT_EQ(Shown("#dyndownload"), "true");
  EXPECT_EQ(Shown("#GameDownLoading"), "true");
  EXPECT_EQ(Disabled("Download"), "true");
  // Class "pause" goes with downStatus 0 here, and "pause2" with game 6's downStatus 1.
  EXPECT_EQ(Script("return document.getElementById('pause').className"), "\"pause\"");
  // The expected labels fit half the progress value rounded down: 101 gives 50%, 150 gives 75%,
  // and 50 gives 25%.
  EXPECT_EQ(Script("return document.getElementById('Download').textContent"), "\"Download(50%)\"");
  EXPECT_EQ(Script("return document.getElementById('DownloadMsg').textContent"), "\"File 2/3: 66%\"");

  // A worker's report reaches the page and redraws the bar.
  games[5].downloadPross = 150;
  // The page's RefreshGameStatus queries the canned getters again and picks up the changed
  // progress of 150.
  CallFromWorker("RefreshGameStatus", {});
  EXPECT_EQ(Script("return document.getElementById('Download').textContent"), "\"Download(75%)\"");
  EXPECT_EQ(Script("return document.getElementById('dyndownload').dataset.value"), "\"150\"");

  Select(6);
  EXPECT_EQ(Script("return document.getElementById('pause').className"), "\"pause2\"");
  EXPECT_EQ(Script("return document.getElementById('Download').textContent"), "\"Download(25%)\"");
  EXPECT_EQ(Disabled("Download"), "true");

  Select(7);
  // Game 7 has no job and is not installed, so both bars are hidden and Download is offered
  // without a percentage.
  EXPECT_EQ(Shown("#dyndownload"), "false");
  EXPECT_EQ(Shown("#GameDownLoading"), "false");
  EXPECT_EQ(Disabled("Download"), "false");
  EXPECT_EQ(Script("return document.getElementById('Download').textContent"), "\"Download\"");
}

TEST_F(MainPage, OnlyGameEntriesHaveTheGameMenu) {
  Open(2);
  // Sends a contextmenu event 20 pixels inside the entry, gives the page 100 ms to react, then
  // reports whether RightMenu is shown.
  const auto openMenu = [&](int id) {
    return Script("const e = document.querySelector('#items .Game[value=\"" + std::to_string(id) +
                  "\"]'); const box = e.getBoundingClientRect();"
                  "e.dispatchEvent(new MouseEvent('contextmenu', {bubbles: true, cancelable: true, clientX: box.left + "
                  "20, clientY: box.top + 20}));"
                  "await new Promise((r) => setTimeout(r, 100));"
                  "return !document.getElementById('RightMenu').hidden");
  };
  // The news entry gets no menu.
  EXPECT_EQ(openMenu(0), "false");
  EXPECT_EQ(openMenu(9), "true");
  // An installed game offers directory, uninstall and removal but not download; the uninstalled
  // game 7 is checked below for the opposite case.
  EXPECT_EQ(Disabled("MenuDownload"), "true");
  EXPECT_EQ(Disabled("Directory"), "false");
  EXPECT_EQ(Disabled("GameUninstall"), "false");
  EXPECT_EQ(Disabled("ListRemove"), "false");
  EXPECT_EQ(openMenu(7), "true");
  EXPECT_EQ(Disabled("MenuDownload"), "false");
  EXPECT_EQ(Disabled("Directory"), "true");
  Script("document.getElementById('ListRemove').click()");
  // The removal is reported with the entry's id, and the menu closes afterwards.
  EXPECT_TRUE(RunUntil([&] { return CountCalls("ListRemove(7)") == 1; }));
  EXPECT_EQ(Script("return document.getElementById('RightMenu').hidden"), "true");
}

TEST_F(MainPage, StartingAGameAsksForTheReadAgreementFirst) {
  Open(2);
  Select(9);
  Script("document.getElementById('GameStart').click()");
  // The agreement opens in a separate toplevel window whose child is a web view; the helper finds
  // that view.
  WebKitWebView* dialog = WaitForDialogView();
  ASSERT_NE(dialog, nullptr);
  // Runs scripts in the dialog's view instead of the host's.
  const auto inDialog = [&](const std::string& body) { return PageScriptRun(dialog, body).Finish(); };
  // Until the agreement's load commits, the new view still holds an empty document that is complete too.
  ASSERT_TRUE(RunUntil([&] {
    return inDialog("return document.readyState === 'complete' && Boolean(document.getElementById('agree'))") == "true";
  }));
  // The start button stays disabled while the agreement is open.
  EXPECT_EQ(Disabled("GameStart"), "true");

  // Agreeing before reading is refused with a message.
  inDialog("document.getElementById('agree').click()");
  // Agreeing without having scrolled to the end raises a GTK message dialog instead of starting
  // the game.
  const auto box = WaitForMessageBox();
  ASSERT_TRUE(box);
  EXPECT_EQ(box->caption, "提示");
  EXPECT_THAT(box->headline, ::testing::HasSubstr("提醒"));
  EXPECT_EQ(box->text, "请先完整阅读用户协议");
  DismissMessageBox();
  // No StartGame call may have been made for the refused agreement.
  EXPECT_EQ(CountCalls("StartGame(9)"), 0);

  // Scrolling the content to its end counts as reading it, so agreeing now starts game 9.
  inDialog(
      "const c = document.getElementById('content'); c.scrollTop = c.scrollHeight; "
      "document.getElementById('agree').click()");
  EXPECT_TRUE(RunUntil([&] { return CountCalls("StartGame(9)") == 1; }));
  // The start button becomes usable again once the game has been started.
  EXPECT_TRUE(WaitFor("!document.getElementById('GameStart').disabled"));
}

TEST_F(MainPage, AnswersTextsAndShowsMessagesForTheProgram) {
  Open(2);
  // Answers with row 2's text, placeholders intact, as UTF-8.
  const std::optional<ScriptValue> text = CallFromWorker("GetLanguageByKey", {ScriptValue{SystemText{"InstallMsg"}}});
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, ScriptValue{Utf8Text{"Installing file:%d/%d"}});

  // Msg looks its texts up in the row it is given; Msg2 shows its text as given.
  host->CallPage(
      "Msg", {ScriptValue{SystemText{"FailedLoad"}}, ScriptValue{SystemText{"remind"}}, ScriptValue{std::int32_t{0}}});
  // Msg's third argument is row 0, so both caption and text come from the Chinese row.
  auto box = WaitForMessageBox();
  ASSERT_TRUE(box);
  EXPECT_EQ(box->caption, "提示");
  EXPECT_EQ(box->text, "加载游戏失败!");
  DismissMessageBox();
  // Polls with a zero timeout until the dismissed box is gone, so the next wait cannot find the
  // old one.
  ASSERT_TRUE(RunUntil([&] { return !WaitForMessageBox(std::chrono::seconds(0)); }));
  host->CallPage("Msg2", {ScriptValue{Utf8Text{"The game's server is down."}}, ScriptValue{SystemText{"remind"}},
                          ScriptValue{std::int32_t{2}}});
  box = WaitForMessageBox();
  ASSERT_TRUE(box);
  // Msg2 with row 2 still looks up its caption key, but shows its text exactly as given.
  EXPECT_EQ(box->caption, "Reminder");
  EXPECT_EQ(box->text, "The game's server is down.");
}

TEST_F(MainPage, ShowsTheChineseRow) {
  Open(0);
  // The news entry's label comes from row 0 as well.
  EXPECT_EQ(Script("return document.querySelector('#items .Game').textContent"), "\"游戏资讯\"");
  Select(5);
  // The percentage label uses row 0's word for Download around the same 50% computed from progress
  // 101.
  EXPECT_EQ(Script("return document.getElementById('Download').textContent"), "\"下载(50%)\"");
  Snapshot("main-row0");
}

}  // namespace
}  // namespace orvanta::test
