// Times the script bridge on the real main page in the real window host, with
// the program's own bridge functions bound to a Dialog holding 20 listed games.
//   1. A native query from page script: 1,000 awaited view.GetDoWhat(id) calls,
//      each timed in the page.
//   2. RefreshGameStatus as the install job calls it: from a worker thread,
//      waiting until the page has redrawn the selected game's panel (the
//      page's function settles once its redraw is done), 200 times with a new
//      progress value each time.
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
#include <sstream>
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
  const guint tick = g_timeout_add(10, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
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

std::vector<double> ParseNumbers(const std::string& json) {
  std::vector<double> numbers;
  std::string text = json;
  std::replace(text.begin(), text.end(), '[', ' ');
  std::replace(text.begin(), text.end(), ']', ' ');
  std::replace(text.begin(), text.end(), ',', ' ');
  std::istringstream in(text);
  double value = 0;
  while (in >> value) {
    numbers.push_back(value);
  }
  return numbers;
}

void Report(const char* what, const std::vector<double>& millis) {
  std::printf("%s: n=%zu median=%.3f ms p99=%.3f ms max=%.3f ms\n", what, millis.size(), Percentile(millis, 0.5),
              Percentile(millis, 0.99), *std::max_element(millis.begin(), millis.end()));
}

}  // namespace

int main() {
  std::unique_ptr<orvanta::Engine> engine = orvanta::Engine::Start(
      std::make_unique<orvanta::PackedPages>(orvanta_pages_data(), orvanta_pages_size()));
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

  const std::string queries = "const times = []; for (let i = 0; i < " + std::to_string(kQueries) +
                              "; ++i) { const t = performance.now(); await view.GetDoWhat(" +
                              std::to_string(kFirstGame) +
                              "); times.push(performance.now() - t); } return times;";
  Script(host.View(), queries);  // warm-up
  const std::vector<double> queryTimes = ParseNumbers(Script(host.View(), queries));

  std::vector<double> refreshTimes;
  std::atomic<bool> done{false};
  std::thread worker([&] {
    for (int i = 0; i < kRefreshes; ++i) {
      game.DownloadPross = i % 200;
      const auto start = Clock::now();
      host.CallPage("RefreshGameStatus", {});
      refreshTimes.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    done = true;
  });
  RunUntil([&] { return done.load(); });
  worker.join();
  const std::string bar = Script(host.View(), "return document.getElementById('dyndownload').dataset.value");

  std::filesystem::remove_all(folder);
  if (queryTimes.size() != kQueries || refreshTimes.size() != kRefreshes) {
    std::fprintf(stderr, "incomplete: %zu queries, %zu refreshes\n", queryTimes.size(), refreshTimes.size());
    return 1;
  }
  Report("query", queryTimes);
  Report("refresh", refreshTimes);
  std::printf("bar shows %s of 200 after the last refresh (expected \"%d\")\n", bar.c_str(), (kRefreshes - 1) % 200);
  return 0;
}
