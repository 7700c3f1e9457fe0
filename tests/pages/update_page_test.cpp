/*
 * Drives the packed update page through the PagesTest fixture. Each test loads it in a language
 * row and waits for the message text before looking at it. The tests then check the shown texts,
 * the window size, the GoUpdate() start-up call, where the progress picture sits for values set
 * from a worker, and how ExitWithMsg keeps the window open until its message box is dismissed.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <tuple>

#include "tests/pages/language_table.h"
#include "tests/pages/pages_fixture.h"

namespace orvanta::test {
namespace {

constexpr const char* kUpdatePage = "this://app/update/update.html";

using UpdatePage = PagesTest;

TEST_F(UpdatePage, ShowsItsTextInTheChosenRowAndStartsTheStartUpWork) {
  for (const auto& [row, text, shot] :
       {std::tuple{2, "\"Updating...\"", "update-row2"}, std::tuple{0, "\"更新中...\"", "update-row0"}}) {
    SCOPED_TRACE(shot);
    Load(kUpdatePage, row);
    ASSERT_TRUE(WaitFor("document.querySelector('.msg').textContent !== ''"));
    EXPECT_EQ(Script("return document.querySelector('.msg').textContent"), text);
    // The call count builds up across the two loads. Row 2 runs first and expects one GoUpdate();
    // row 0 then expects a second, so two in all.
    ASSERT_TRUE(RunUntil([&] { return CountCalls("GoUpdate()") == (row == 2 ? 1 : 2); }));
    Snapshot(shot);
  }
  int width = 0;
  int height = 0;
  gtk_window_get_size(host->Window(), &width, &height);
  // Checked after both loads, so the page leaves the window at 700 by 300 whichever row was last.
  EXPECT_EQ(width, 700);
  EXPECT_EQ(height, 300);
}

TEST_F(UpdatePage, TheProgressPictureStandsTwiceTheValueFromTheEdge) {
  Load(kUpdatePage, 2);
  ASSERT_TRUE(WaitFor("document.querySelector('.msg').textContent !== ''"));
  // Each pair is a value and the expected offsetLeft, which is twice the value: 100 gives 200, 0
  // gives 0 and 200 gives 400. Going down to 0 and back up also shows the picture moves both ways.
  for (const auto& [value, left] : {std::pair{100, "200"}, std::pair{0, "0"}, std::pair{200, "400"}}) {
    // Sent from a worker thread, as the program's workers do, rather than from the test's own
    // thread.
    CallFromWorker("SetProgress", {ScriptValue{static_cast<std::int32_t>(value)}});
    EXPECT_EQ(Script("return document.getElementById('progress').offsetLeft"), left) << value;
  }
}

TEST_F(UpdatePage, ExitWithMsgShowsTheGivenRowAndClosesOnlyOnceDismissed) {
  Load(kUpdatePage, 2);
  ASSERT_TRUE(WaitFor("document.querySelector('.msg').textContent !== ''"));
  bool closed = false;
  g_signal_connect(host->Window(), "destroy",
                   G_CALLBACK(+[](GtkWidget*, gpointer data) { *static_cast<bool*>(data) = true; }), &closed);
  // The first two arguments are keys into the language table and the third is the row to show them
  // in. That is row 3 here, not row 2, which the page was loaded with.
  host->CallPage("ExitWithMsg", {ScriptValue{SystemText{"UpdateFaild"}}, ScriptValue{SystemText{"remind"}},
                                 ScriptValue{std::int32_t{3}}});
  const auto box = WaitForMessageBox();
  ASSERT_TRUE(box);
  // The expected texts come from the same language table the pages use, taken from row 3.
  const LanguageRow row3 = ReadLanguageTable(ORVANTA_PAGES_DIR "/language.tis").at(3);
  EXPECT_EQ(box->caption, row3.Text("remind"));
  EXPECT_THAT(box->headline, ::testing::HasSubstr(row3.Text("remind")));
  EXPECT_EQ(box->text, row3.Text("UpdateFaild"));
  // Pumps the main loop for one second with no stop condition, giving the window time to close
  // early if it were going to.
  RunUntil([] { return false; }, std::chrono::seconds(1));
  EXPECT_FALSE(closed) << "the window closed before the box was dismissed";
  DismissMessageBox();
  EXPECT_TRUE(RunUntil([&] { return closed; }));
}

}  // namespace
}  // namespace orvanta::test
