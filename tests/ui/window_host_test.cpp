/*
 * End-to-end tests of the window host over the packed test pages. Each fixture builds a host,
 * registers bridge functions that the page calls through its view object, loads a page, and drives
 * it with scripts while running the GTK loop. The tests cover serving packed files, values
 * crossing the bridge both ways, exact name matching, the serial worker keeping the window
 * responsive, worker threads calling page functions and waiting for answers, native window control
 * and dialogs, a screenshot of the shown page, and how Run ends. Wherever a worker thread blocks
 * on the page, the test thread must keep running the loop with RunUntil until the worker is done,
 * and join it only after that.
 */
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "orvanta_test_pages.h"
#include "tests/ui/host_fixture.h"
#include "ui/engine.h"
#include "ui/packed_pages.h"

namespace orvanta::test {
namespace {

using namespace std::chrono_literals;

constexpr const char* kTestPage = "this://app/main/index.html";

class PageTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    // The last text received is kept for the test to check afterwards, read under the same mutex.
    bridge.Register("EchoText", 1, BridgeThread::Ui, [this](const BridgeArguments& a) {
      std::scoped_lock lock(mutex);
      received = a[0].AsText();
      return ScriptValue{Utf8Text{received}};
    });
    bridge.Register("EchoInt", 1, BridgeThread::Ui,
                    [](const BridgeArguments& a) { return ScriptValue{a[0].AsInt32()}; });
    bridge.Register("SystemPath", 0, BridgeThread::Ui,
                    [](const BridgeArguments&) { return ScriptValue{SystemText{"/tmp/games"}}; });
    bridge.Register("IsReady", 0, BridgeThread::Ui, [](const BridgeArguments&) { return ScriptValue{true}; });
    bridge.Register("GetDoWhat", 1, BridgeThread::Ui, [this](const BridgeArguments&) {
      ++runs;
      return ScriptValue{0};
    });
    bridge.Register("InstallGame", 2, BridgeThread::Ui, [this](const BridgeArguments&) {
      ++runs;
      return ScriptValue{0};
    });
    // Count returns the running total, so on a fresh fixture its first call gives 1.
    bridge.Register("Count", 0, BridgeThread::Ui, [this](const BridgeArguments&) { return ScriptValue{++runs}; });
    // Slow sleeps 1.5 seconds on the serial worker, long enough for other calls to be answered in
    // the meantime.
    bridge.Register("Slow", 1, BridgeThread::SerialWorker, [](const BridgeArguments& a) {
      std::this_thread::sleep_for(1500ms);
      return ScriptValue{a[0].AsInt32() + 1};
    });
  }

  std::mutex mutex;
  std::string received;
  std::atomic<int> runs{0};
};

TEST_F(PageTest, ServesPackedPagesWithoutRegardToCase) {
  Load("this://app///main/index.html");
  EXPECT_EQ(Script("return document.title"), "\"Test Page\"");
  EXPECT_EQ(Script("return location.origin"), "\"this://app\"");
  // The image loads finish after the page does, so the page's loads flags are polled until neither
  // is pending.
  ASSERT_TRUE(
      RunUntil([&] { return Script("return loads.news !== 'pending' && loads.missing !== 'pending'") == "true"; }));
  // GameNews.png is stored as gamenews.png; Missing.png is not packed at all.
  EXPECT_EQ(Script("return loads.news"), "\"loaded\"");
  EXPECT_EQ(Script("return loads.missing"), "\"failed\"");
  // ../Language.tis ran as a script, read as UTF-8.
  EXPECT_EQ(Script("return document.getElementById('text').textContent"), "\"更新中... / Updating...\"");
  // A relative path in another letter case still reaches the packed file and its JavaScript
  // content type.
  EXPECT_EQ(Script("return (await fetch('../language.tis')).headers.get('content-type')"),
            "\"text/javascript; charset=utf-8\"");
  // A missing packed file answers 404, and a res: address also works from inside the page.
  EXPECT_EQ(Script("return (await fetch('nothing.txt')).status"), "404");
  EXPECT_EQ(Script("return (await fetch('res:main/GAMENEWS.PNG')).status"), "200");
}

TEST_F(PageTest, AMissingPageShowsNothing) {
  Load("this://app/main/nothing.html");
  // A missing page leaves the document empty, but the view object is still there.
  EXPECT_EQ(Script("return document.body ? document.body.textContent : ''"), "\"\"");
  EXPECT_EQ(Script("return typeof view"), "\"object\"");
}

TEST_F(PageTest, ValuesCrossTheBridgeInBothDirections) {
  Load(kTestPage);
  EXPECT_EQ(Script("return await view.EchoInt(7)"), "7");
  // Integers wrap to 32 bits on the way in: 2147483648 becomes -2147483648, and -4294967295
  // becomes 1.
  EXPECT_EQ(Script("return await view.EchoInt(2147483648)"), "-2147483648");
  EXPECT_EQ(Script("return await view.EchoInt(-4294967295)"), "1");
  // A numeric string is read as a number.
  EXPECT_EQ(Script("return await view.EchoInt('12')"), "12");
  EXPECT_EQ(Script("return await view.IsReady()"), "true");
  EXPECT_EQ(Script("return await view.SystemPath()"), "\"/tmp/games\"");

  // Non-ASCII text and a surrogate pair arrive as UTF-8 and come back intact.
  EXPECT_EQ(Script("return (await view.EchoText('游戏 😀')) === '游戏 😀'"), "true");
  {
    std::scoped_lock lock(mutex);
    EXPECT_EQ(received, "游戏 😀");
  }
  // A lone surrogate cannot be UTF-8: it becomes U+FFFD, and nothing breaks.
  EXPECT_EQ(Script("return (await view.EchoText('a\\ud800b\\udc00')) === 'a\\ufffdb\\ufffd'"), "true");
  {
    std::scoped_lock lock(mutex);
    EXPECT_EQ(received,
              "a\xEF\xBF\xBD"
              "b\xEF\xBF\xBD");
  }
  // A number passed to a text function arrives as its JavaScript text.
  EXPECT_EQ(Script("return await view.EchoText(12.5)"), "\"12.5\"");
}

TEST_F(PageTest, OnlyExactNamesAndCountsAreHandled) {
  Load(kTestPage);
  const char* rejected[] = {
      "view.GetDoWhat()",    "view.GetDoWhat(1, 2)", "view.getdowhat(1)",
      "view.InstallGame(5)", "view.Unknown()",       "view['']()",
  };
  for (const char* call : rejected) {
    // A rejected call rejects its promise with the message not handled, which the catch returns.
    EXPECT_EQ(Script(std::string("try { await ") + call + "; return 'ran'; } catch (e) { return e.message; }"),
              "\"not handled\"")
        << call;
  }
  // None of the rejected calls ran a registered function.
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(Script("return await view.GetDoWhat(1)"), "0");
  EXPECT_EQ(Script("return await view.InstallGame(5, '/games')"), "0");
  EXPECT_EQ(runs, 2);
  // view has no then member, so awaiting view itself gives view back instead of treating it as a
  // promise.
  EXPECT_EQ(Script("return typeof view.then"), "\"undefined\"");
}

TEST_F(PageTest, SerialFunctionsDoNotFreezeTheWindow) {
  // quick finishes first although it starts second, because Count answers on the UI thread while
  // Slow, giving 41 + 1 = 42, still sleeps on the worker.
  Load(kTestPage);
  // While Slow runs on the worker, the page's other calls are answered.
  EXPECT_EQ(Script(R"js(
    const order = [];
    const slow = view.Slow(41).then((v) => order.push('slow:' + v));
    const quick = view.Count().then(() => order.push('quick'));
    await Promise.all([slow, quick]);
    return order.join(',');
  )js"),
            "\"quick,slow:42\"");
}

TEST_F(PageTest, LoadingAgainKeepsOneHandler) {
  Load(kTestPage);
  Load("this://app/update/update.html");
  Load(kTestPage);
  // After three loads, Count ran once for the one call, so the handler was not added again on each
  // load.
  EXPECT_EQ(Script("return await view.Count()"), "1");
  EXPECT_EQ(runs, 1);
}

TEST_F(PageTest, WorkersCallThePageInOrderAndGetResults) {
  Load(kTestPage);
  constexpr int kThreads = 4;
  constexpr int kCalls = 25;
  std::atomic<int> finished{0};
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  threads.reserve(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    // Each worker calls Record with its index and a sequence number and expects r<t>-<i> back,
    // counting mismatches for the test thread to check.
    threads.emplace_back([&, t] {
      for (int i = 0; i < kCalls; ++i) {
        // From a worker, CallPage waits for the page's answer, which comes only while the test
        // thread runs the loop.
        const std::optional<ScriptValue> result = host->CallPage("Record", {t, i});
        const std::string expected = "r" + std::to_string(t) + "-" + std::to_string(i);
        if (!result || *result != ScriptValue{Utf8Text{expected}}) {
          ++wrong;
        }
      }
      ++finished;
    });
  }
  // Joining before the loop has run would deadlock, because each call needs the UI thread.
  const bool done = RunUntil([&] { return finished == kThreads; });
  for (auto& thread : threads) {
    thread.join();
  }
  ASSERT_TRUE(done);
  EXPECT_EQ(wrong, 0);
  // Each thread's calls reached the page in the order they were made.
  EXPECT_EQ(Script(R"js(
    const next = [0, 0, 0, 0];
    for (const [thread, seq] of log) {
      if (seq !== next[thread]) return 'out of order';
      next[thread]++;
    }
    return next.join(',');
  )js"),
            "\"25,25,25,25\"");
}

TEST_F(PageTest, FailedPageCallsReturnNothingAndTheCallerGoesOn) {
  Load(kTestPage);
  std::vector<std::optional<ScriptValue>> results;
  std::atomic<bool> finished{false};
  std::thread worker([&] {
    // results is filled only by the worker and read only after the join.
    results.push_back(host->CallPage("NoSuchFunction", {}));
    results.push_back(host->CallPage("Throws", {}));
    results.push_back(host->CallPage("Later", {50, Utf8Text{"done"}}));
    results.push_back(host->CallPage("Echo", {SystemText{"text"}}));
    results.push_back(host->CallPage("Echo", {true}));
    results.push_back(host->CallPage("Record", {9, 0}));
    finished = true;
  });
  const bool done = RunUntil([&] { return finished.load(); });
  worker.join();
  ASSERT_TRUE(done);
  ASSERT_EQ(results.size(), 6U);
  // A function the page lacks and one that throws both give no value, and the worker goes on with
  // its next call.
  EXPECT_FALSE(results[0].has_value());
  EXPECT_FALSE(results[1].has_value());
  // The later results are the page's answers; a SystemText argument comes back as Utf8Text.
  EXPECT_EQ(results[2], ScriptValue{Utf8Text{"done"}});
  EXPECT_EQ(results[3], ScriptValue{Utf8Text{"text"}});
  EXPECT_EQ(results[4], ScriptValue{true});
  EXPECT_EQ(results[5], ScriptValue{Utf8Text{"r9-0"}});

  // On the UI thread the call is sent, not waited for.
  EXPECT_EQ(host->CallPage("Record", {8, 0}), ScriptValue{});
  // The call that was sent is still delivered, so the page's log is polled for an entry from
  // thread 8.
  EXPECT_TRUE(RunUntil([&] { return Script("return log.some(([t]) => t === 8)") == "true"; }));
}

TEST_F(PageTest, AWaitingCallEndsWhenThePageIsReplaced) {
  Load(kTestPage);
  // The outer optional shows whether the worker assigned at all; the inner one shows whether the
  // page answered.
  std::optional<std::optional<ScriptValue>> result;
  std::atomic<bool> finished{false};
  std::thread worker([&] {
    result = host->CallPage("Never", {});
    finished = true;
  });
  // A second of loop time with Never unanswered shows that the worker is really waiting.
  RunUntil([] { return false; }, 1s);
  EXPECT_FALSE(finished);
  // LoadPage from another thread returns without the UI thread running, so the loader can be
  // joined before the loop runs again.
  std::thread loader([&] { host->LoadPage("this://app/update/update.html"); });
  loader.join();
  const bool done = RunUntil([&] { return finished.load(); });
  worker.join();
  ASSERT_TRUE(done);
  ASSERT_TRUE(result.has_value());
  // Replacing the page ended the wait with no value.
  EXPECT_FALSE(result->has_value());
  EXPECT_EQ(Script("return document.title"), "\"Update Page\"");
}

// The toplevel GTK window, other than the program's own, that `match` accepts.
GtkWindow* FindToplevel(const std::function<bool(GtkWindow*)>& match) {
  // Only the list is freed afterwards; the windows in it are not owned here.
  GList* windows = gtk_window_list_toplevels();
  GtkWindow* found = nullptr;
  for (GList* item = windows; item != nullptr && found == nullptr; item = item->next) {
    auto* window = GTK_WINDOW(item->data);
    // Only visible windows count, so a window that has already been hidden is skipped.
    if (gtk_widget_get_visible(GTK_WIDGET(window)) != FALSE && match(window)) {
      found = window;
    }
  }
  g_list_free(windows);
  return found;
}

using WindowTest = PageTest;

TEST_F(WindowTest, PlacesTheWindowOnTheWorkAreaInDeviceIndependentPixels) {
  Load(kTestPage);
  const auto rect = [&](const std::string& call) {
    return Script("const r = await " + call + "; return [r.x, r.y, r.width, r.height].join(' ')");
  };
  // The expected work area is 1920 x 1080 at the origin.
  EXPECT_EQ(rect("view.workArea()"), "\"0 0 1920 1080\"");
  // Centred: (1920 - 700) / 2 = 610 and (1080 - 300) / 2 = 390.
  EXPECT_EQ(rect("view.placeWindow(700, 300)"), "\"610 390 700 300\"");
  // The native window takes on the new geometry after the script has answered, so GTK's position
  // and size are polled.
  EXPECT_TRUE(RunUntil([&] {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    gtk_window_get_position(host->Window(), &x, &y);
    gtk_window_get_size(host->Window(), &width, &height);
    return x == 610 && y == 390 && width == 700 && height == 300;
  }));
  // Larger than the screen: cut to the work area, never off it.
  EXPECT_EQ(rect("view.placeWindow(4000, 300)"), "\"0 390 1920 300\"");
}

TEST_F(WindowTest, MinimizesMaximizesAndRestores) {
  Load(kTestPage);
  // The result is ignored; placing the window shows it at a known size before any state is read.
  Script("await view.placeWindow(864, 486)");
  const auto state = [&](const char* key) { return Script(std::string("return (await view.windowState()).") + key); };
  // Each state is polled, since the window reaches it only after the loop has run.
  ASSERT_TRUE(RunUntil([&] { return state("visible") == "true"; }));
  Script("await view.maximize()");
  EXPECT_TRUE(RunUntil([&] { return state("maximized") == "true"; }));
  Script("await view.toggleMaximize()");
  EXPECT_TRUE(RunUntil([&] { return state("maximized") == "false"; }));
  Script("await view.minimize()");
  EXPECT_TRUE(RunUntil([&] { return state("minimized") == "true"; }));
  // show brings the window back from being minimized.
  Script("await view.show()");
  EXPECT_TRUE(RunUntil([&] { return state("minimized") == "false"; }));
}

TEST_F(WindowTest, AMessageBoxReturnsWhenDismissed) {
  Load(kTestPage);
  // A worker's page call waits for the page function, which waits for the box.
  std::atomic<bool> finished{false};
  std::optional<ScriptValue> result;
  std::thread worker([&] {
    result = host->CallPage("AskBox", {});
    finished = true;
  });
  GtkWindow* box = nullptr;
  const bool shown = RunUntil([&] {
    // Polled until the page's call has opened a message dialog.
    box = FindToplevel([](GtkWindow* w) { return GTK_IS_MESSAGE_DIALOG(w); });
    return box != nullptr;
  });
  // The guard keeps a box that never showed from being used, and the assertions come after the
  // join so the worker is never left running.
  if (shown) {
    EXPECT_STREQ(gtk_window_get_title(box), "Caption");
    // The headline and the text show as plain text, markup characters and all.
    GList* labels =
        gtk_container_get_children(GTK_CONTAINER(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(box))));
    EXPECT_EQ(g_list_length(labels), 2U);
    if (g_list_length(labels) == 2) {
      EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(labels->data)), "<Reminder>");
      EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(labels->next->data)), "Body & text");
    }
    g_list_free(labels);
    // The box is transient for the host window.
    EXPECT_EQ(gtk_window_get_transient_for(box), host->Window());
    // A second of loop time with the box still open shows that the worker is still waiting on it.
    RunUntil([] { return false; }, std::chrono::seconds(1));
    EXPECT_FALSE(finished);
    gtk_dialog_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
  }
  const bool done = RunUntil([&] { return finished.load(); });
  worker.join();
  ASSERT_TRUE(shown);
  ASSERT_TRUE(done);
  // The page call answers with an empty value once the box is closed.
  EXPECT_EQ(result, ScriptValue{});
}

TEST_F(WindowTest, TheFolderChooserGivesTheChosenFolder) {
  Load(kTestPage);
  const std::string folder = g_get_tmp_dir();
  // Not finished here, because the chooser holds the script until it is answered, and the test
  // must find it and answer it first.
  PageScriptRun cancelled(host->View(), "return await view.selectFolder('Pick a folder', '" + folder + "')");
  const auto chooser = [] { return FindToplevel([](GtkWindow* w) { return GTK_IS_FILE_CHOOSER_DIALOG(w); }); };
  ASSERT_TRUE(RunUntil([&] { return chooser() != nullptr; }));
  EXPECT_STREQ(gtk_window_get_title(chooser()), "Pick a folder");
  gtk_dialog_response(GTK_DIALOG(chooser()), GTK_RESPONSE_CANCEL);
  // Cancelling gives an empty string.
  EXPECT_EQ(cancelled.Finish(), "\"\"");

  PageScriptRun chosen(host->View(), "return await view.selectFolder('Pick a folder', '" + folder + "')");
  ASSERT_TRUE(RunUntil([&] { return chooser() != nullptr; }));
  gtk_file_chooser_set_filename(GTK_FILE_CHOOSER(chooser()), folder.c_str());
  RunUntil([] { return false; }, std::chrono::seconds(1));
  gtk_dialog_response(GTK_DIALOG(chooser()), GTK_RESPONSE_ACCEPT);
  // Accepting gives the chosen folder's path unchanged.
  EXPECT_EQ(chosen.Finish(), "\"" + folder + "\"");
}

TEST_F(WindowTest, AModalDialogReturnsItsPageValue) {
  Load(kTestPage);
  // The dialog page finds no native functions and closes with 7.
  EXPECT_EQ(Script("return await view.showDialog('../dialog.html', 400, 300)"), "7");
  // An outside address is refused with not handled.
  EXPECT_EQ(Script("try { await view.showDialog('https://example.com/', 400, 300); } catch (e) { return e.message; }"),
            "\"not handled\"");
}

TEST_F(WindowTest, TheTrayIconComesAndGoes) {
  Load(kTestPage);
  // Both calls resolve with no value, which the JSON form reports as undefined.
  EXPECT_EQ(Script("return await view.showTrayIcon('../Orvanta.ico', 'Orvanta', 'Show Window', 'Exit')"), "undefined");
  EXPECT_EQ(Script("return await view.removeTrayIcon()"), "undefined");
}

TEST_F(WindowTest, WorkersLoadPagesOnTheUiThread) {
  Load(kTestPage);
  // LoadPage from a worker returns without the loop running; the load itself happens once the loop
  // runs, hence the poll.
  std::thread worker([&] { host->LoadPage("this://app/update/update.html"); });
  worker.join();
  EXPECT_TRUE(RunUntil([&] { return Script("return document.title") == "\"Update Page\""; }));
}

TEST_F(WindowTest, ShowsTheTestPage) {
  Load(kTestPage);
  Script("await view.placeWindow(864, 486)");
  // Waits for the news image so that it is part of the shot, then gives the window a second to
  // paint.
  ASSERT_TRUE(RunUntil([&] { return Script("return loads.news === 'loaded'") == "true"; }));
  RunUntil([] { return false; }, std::chrono::seconds(1));
  const std::string shot = std::string(ORVANTA_TEST_ARTIFACTS) + "/ui-test-page.png";
  // The root window is captured by the import command, found on the search path; a spawn failure
  // or a non-zero exit fails the test.
  const gchar* import[] = {"import", "-window", "root", shot.c_str(), nullptr};
  gint status = -1;
  ASSERT_TRUE(g_spawn_sync(nullptr, const_cast<gchar**>(import), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr,
                           nullptr, nullptr, &status, nullptr));
  ASSERT_EQ(status, 0);
  GError* error = nullptr;
  GdkPixbuf* picture = gdk_pixbuf_new_from_file(shot.c_str(), &error);
  ASSERT_NE(picture, nullptr) << (error != nullptr ? error->message : "");
  // The page's header colour (#406080) at the top of the centred window.
  const auto rowstride = static_cast<std::ptrdiff_t>(gdk_pixbuf_get_rowstride(picture));
  const auto channels = static_cast<std::ptrdiff_t>(gdk_pixbuf_get_n_channels(picture));
  // The 864 x 486 window is centred at (1920 - 864) / 2 = 528 and (1080 - 486) / 2 = 297; the
  // pixel read lies 400 right and 20 down inside it, at byte offset y * rowstride + x * channels.
  const guchar* pixel = gdk_pixbuf_get_pixels(picture) + (297 + 20) * rowstride + (528 + 400) * channels;
  EXPECT_EQ(pixel[0], 0x40);
  EXPECT_EQ(pixel[1], 0x60);
  EXPECT_EQ(pixel[2], 0x80);
  g_object_unref(picture);
}

TEST_F(WindowTest, ClosingTheWindowEndsTheLoop) {
  Load(kTestPage);
  // Deliberately not finished: Run takes over the loop and returns 0 once the window closes.
  PageScriptRun close(host->View(), "view.close()");
  EXPECT_EQ(host->Run(), 0);
  // The host no longer has a window after closing.
  EXPECT_EQ(host->Window(), nullptr);
  // It starts with a value, so the check shows that CallPage itself returned none.
  std::optional<ScriptValue> result = ScriptValue{};
  // Once the window is gone, a page call gives no value without needing the loop.
  std::thread worker([&] { result = host->CallPage("Record", {1, 1}); });
  worker.join();
  EXPECT_FALSE(result.has_value());
}

TEST_F(WindowTest, AWebEngineThatEndsBeforeTheFirstPageEndsTheRunWithMinusOne) {
  // The web process is ended once it has started the load: WebKit itself
  // crashes when asked to end a process still being launched. The page cannot
  // commit meanwhile, since its request waits for this (the UI) thread.
  g_signal_connect(host->View(), "load-changed", G_CALLBACK(+[](WebKitWebView* view, WebKitLoadEvent event, gpointer) {
                     if (event == WEBKIT_LOAD_STARTED) {
                       webkit_web_view_terminate_web_process(view);
                     }
                   }),
                   nullptr);
  host->LoadPage(kTestPage);
  host->Show();
  EXPECT_EQ(host->Run(), -1);
}

TEST_F(WindowTest, OnlyTheDebugSwitchOpensTheInspector) {
  // The fixture's host was built with the debug switch off.
  EXPECT_FALSE(webkit_settings_get_enable_developer_extras(webkit_web_view_get_settings(host->View())));
  ScriptBridge other;
  // A second host, with the switch on and its own bridge, has WebKit's developer extras enabled.
  WindowHost debugging(
      Engine::Start(std::make_unique<PackedPages>(orvanta_test_pages_data(), orvanta_test_pages_size())), true, other);
  EXPECT_TRUE(webkit_settings_get_enable_developer_extras(webkit_web_view_get_settings(debugging.View())));
}

}  // namespace
}  // namespace orvanta::test
