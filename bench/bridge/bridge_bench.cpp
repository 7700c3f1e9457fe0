// Times the script bridge on the real main page in the real window host, with
// the program's own bridge functions bound to a Dialog holding 20 listed games.
//   1. A native query from page script: 1,000 awaited view.GetDoWhat(id) calls
//      one after another, each timed as the interval between two arrivals of
//      the page's messages in the window host (the page's own clock counts
//      only whole milliseconds).
//   2. RefreshGameStatus as the install job calls it: from a worker thread,
//      200 times with a new progress value each time; "refresh" until the
//      page's function has settled (its redraw of the selected game's panel is
//      done), "refresh+paint" until the next frame has been painted too.
// Prints median and 99th percentile of each, in milliseconds.
//
//   orvanta-bench-bridge          (needs a display)
#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "library/bridge_functions.h"
#include "library/dialog.h"
#include "library/script_bridge.h"
#include "orvanta_pages.h"
#include "ui/engine.h"
#include "ui/glib_ptr.h"
#include "ui/packed_pages.h"
#include "ui/window_host.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kGames = 20;
constexpr int kFirstGame = 101;
constexpr int kQueries = 1000;
constexpr int kRefreshes = 200;

bool RunUntil(const std::function<bool()>& done, std::chrono::seconds timeout = std::chrono::seconds(120)) {
  const auto deadline = Clock::now() + timeout;
  const guint tick = g_timeout_add(
      10, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  while (!done() && Clock::now() < deadline) {
    g_main_context_iteration(nullptr, TRUE);
  }
  g_source_remove(tick);
  return done();
}

// Runs an async function body in the page and returns its result as JSON text.
std::string Script(WebKitWebView* view, const std::string& body) {
  struct State {
    bool done = false;
    std::string result;
  };
  auto state = std::make_shared<State>();
  webkit_web_view_call_async_javascript_function(
      view, body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::shared_ptr<State>> owner(static_cast<std::shared_ptr<State>*>(data));
        GError* error = nullptr;
        orvanta::GObjectPtr<JSCValue> value(
            webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error));
        if (error != nullptr) {
          (*owner)->result = std::string("error: ") + error->message;
          g_error_free(error);
        } else {
          orvanta::GCharPtr json(value ? jsc_value_to_json(value.get(), 0) : nullptr);
          (*owner)->result = json ? json.get() : "undefined";
        }
        (*owner)->done = true;
      },
      new std::shared_ptr<State>(state));
  RunUntil([&] { return state->done; });
  return state->done ? state->result : "error: no answer";
}

double Percentile(std::vector<double> values, double share) {
  std::sort(values.begin(), values.end());
  const auto index = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(index, values.size() - 1)];
}

// Arrival times of the page's bridge messages in the window host, while
// `recording` is set; with one awaited call after another, the time between two
// arrivals is one full round trip.
struct Arrivals {
  bool recording = false;
  std::vector<Clock::time_point> times;
};

gboolean OnBridgeMessage(GSignalInvocationHint*, guint, const GValue*, gpointer data) {
  auto* arrivals = static_cast<Arrivals*>(data);
  if (arrivals->recording) {
    arrivals->times.push_back(Clock::now());
  }
  return TRUE;
}

std::vector<double> Intervals(const std::vector<Clock::time_point>& times) {
  std::vector<double> millis;
  for (std::size_t i = 1; i < times.size(); ++i) {
    millis.push_back(std::chrono::duration<double, std::milli>(times[i] - times[i - 1]).count());
  }
  return millis;
}

void Report(const char* what, const std::vector<double>& millis) {
  std::printf("%s: n=%zu median=%.3f ms p99=%.3f ms max=%.3f ms\n", what, millis.size(), Percentile(millis, 0.5),
              Percentile(millis, 0.99), *std::max_element(millis.begin(), millis.end()));
}

}  // namespace

int main() {
  std::unique_ptr<orvanta::Engine> engine =
      orvanta::Engine::Start(std::make_unique<orvanta::PackedPages>(orvanta_pages_data(), orvanta_pages_size()));
  if (!engine) {
    std::fprintf(stderr, "no display\n");
    return 2;
  }
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("orvanta-bench-bridge-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);

  orvanta::ScriptBridge bridge;
  orvanta::WindowHost host(std::move(engine), false, bridge);
  orvanta::Dialog dialog(host, orvanta::ServiceSettings{}, folder);
  dialog.LanguageId = 2;
  std::vector<std::int32_t> ids;
  for (int i = 0; i < kGames; ++i) {
    const std::int32_t id = kFirstGame + i;
    dialog.InsertGame(orvanta::CatalogueRecord{id, "Game " + std::to_string(id), {}, "", ""});
    ids.push_back(id);
  }
  dialog.SetUserGameList(ids);
  orvanta::RegisterBridgeFunctions(bridge, dialog);
  // The selected game is installing, so a refresh asks for and draws everything
  // of the download panel.
  orvanta::GameEntry& game = *dialog.FindGame(kFirstGame);
  game.DoWhat = 1;
  game.DownloadMsg.Set("File 1/4: 25% remaining 3 files 100MB/256MB speed: 80MB/S remaining time: 2S");

  bool loaded = false;
  g_signal_connect(host.View(), "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
                     if (event == WEBKIT_LOAD_FINISHED) {
                       *static_cast<bool*>(data) = true;
                     }
                   }),
                   &loaded);
  host.LoadPage(orvanta::kMainPage);
  host.Show();
  const std::string listed = "return document.querySelectorAll('#items > *').length > " + std::to_string(kGames);
  if (!RunUntil([&] { return loaded; }) ||
      !RunUntil([&] { return Script(host.View(), listed) == "true"; }, std::chrono::seconds(60))) {
    std::fprintf(stderr, "the main page did not list the games\n");
    return 1;
  }
  Script(host.View(), "await selectEntry(" + std::to_string(kFirstGame) + "); return true;");

  Arrivals arrivals;
  const guint messageSignal = g_signal_lookup("script-message-with-reply-received", WEBKIT_TYPE_USER_CONTENT_MANAGER);
  g_signal_add_emission_hook(messageSignal, 0, OnBridgeMessage, &arrivals, nullptr);

  const std::string queries = "for (let i = 0; i <= " + std::to_string(kQueries) + "; ++i) { await view.GetDoWhat(" +
                              std::to_string(kFirstGame) + "); } return true;";
  Script(host.View(), queries);  // warm-up
  arrivals.recording = true;
  Script(host.View(), queries);
  arrivals.recording = false;
  const std::vector<double> queryTimes = Intervals(arrivals.times);

  // Settles after the next frame has been painted: its animation-frame callback
  // runs before the paint, a task queued from there runs after it.
  Script(host.View(),
         "globalThis.benchNextPaint = () => new Promise((resolve) => requestAnimationFrame(() => "
         "setTimeout(() => resolve(true), 0))); return true;");
  std::vector<double> refreshTimes;
  std::vector<double> paintedTimes;
  arrivals.times.clear();
  arrivals.recording = true;
  std::atomic<bool> done{false};
  std::thread worker([&] {
    for (int i = 0; i < kRefreshes; ++i) {
      host.CallPage("benchNextPaint", {});
      game.DownloadPross = i % 200;
      const auto start = Clock::now();
      host.CallPage("RefreshGameStatus", {});
      refreshTimes.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
      host.CallPage("benchNextPaint", {});
      paintedTimes.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    done = true;
  });
  RunUntil([&] { return done.load(); });
  worker.join();
  arrivals.recording = false;
  const std::size_t refreshMessages = arrivals.times.size();
  const std::string bar = Script(host.View(), "return document.getElementById('dyndownload').dataset.value");

  std::filesystem::remove_all(folder);
  if (queryTimes.size() != kQueries || refreshTimes.size() != kRefreshes) {
    std::fprintf(stderr, "incomplete: %zu queries, %zu refreshes\n", queryTimes.size(), refreshTimes.size());
    return 1;
  }
  Report("query", queryTimes);
  Report("refresh", refreshTimes);
  Report("refresh+paint", paintedTimes);
  std::printf("%.1f native queries per refresh; bar shows %s of 200 after the last refresh (expected \"%d\")\n",
              static_cast<double>(refreshMessages) / kRefreshes, bar.c_str(), (kRefreshes - 1) % 200);
  return 0;
}
