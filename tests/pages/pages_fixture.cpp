/*
 * PagesTest starts the page engine over the packed pages and wraps it in a WindowHost that shares
 * the fixture's bridge. It then registers canned bridge functions, each of which records its call
 * as "Name(arg,arg)" under mutex_ and answers from the fixture's fields: language, the remembered
 * login, games and list. Load, Script, WaitFor and the dialog helpers all spin the GTK main loop
 * through RunUntil until their condition holds. CallFromWorker sends a page call from another
 * thread while the test thread keeps that loop running. Message dialogs and dialog views are found
 * by scanning toplevel windows, and TearDown destroys leftover message boxes before the host and
 * then drains pending events.
 */
#include "tests/pages/pages_fixture.h"

#include <cairo.h>

#include <algorithm>
#include <filesystem>
#include <future>
#include <thread>
#include <utility>

#include "orvanta_pages.h"
#include "tests/ui/host_fixture.h"
#include "ui/engine.h"
#include "ui/packed_pages.h"

namespace orvanta::test {
namespace {

// Bridge numbers travel as int32, so every int answer is narrowed here.
ScriptValue Int(int value) {
  return ScriptValue{static_cast<std::int32_t>(value)};
}

// Collects the texts of a message dialog's labels: the headline, then the text.
void CollectLabels(GtkWidget* widget, gpointer data) {
  // Recurses into containers and keeps only non-empty labels, so index 0 is the headline and index
  // 1 is the text.
  auto* labels = static_cast<std::vector<std::string>*>(data);
  if (GTK_IS_LABEL(widget)) {
    // The shown text, without the markup of the headline.
    const char* text = pango_layout_get_text(gtk_label_get_layout(GTK_LABEL(widget)));
    if (text != nullptr && *text != '\0') {
      labels->emplace_back(text);
    }
  } else if (GTK_IS_CONTAINER(widget)) {
    gtk_container_forall(GTK_CONTAINER(widget), CollectLabels, data);
  }
}

// Scans every toplevel and keeps the last visible message dialog in list order. Only the list
// nodes are freed; the windows themselves are not.
GtkWidget* VisibleMessageBox() {
  GList* windows = gtk_window_list_toplevels();
  GtkWidget* found = nullptr;
  for (GList* item = windows; item != nullptr; item = item->next) {
    auto* widget = static_cast<GtkWidget*>(item->data);
    if (GTK_IS_MESSAGE_DIALOG(widget) && gtk_widget_get_visible(widget) != FALSE) {
      found = widget;
    }
  }
  g_list_free(windows);
  return found;
}

}  // namespace

// Engine::Start gives null when there is no display, and the failed assertion then stops the test
// before its body runs.
void PagesTest::SetUp() {
  std::unique_ptr<Engine> engine =
      Engine::Start(std::make_unique<PackedPages>(orvanta_pages_data(), orvanta_pages_size()));
  ASSERT_TRUE(engine) << "no display";
  host = std::make_unique<WindowHost>(std::move(engine), false, bridge);
  // Registered after the host exists because several canned answers call host->CallPage.
  RegisterCannedFunctions();
}

void PagesTest::TearDown() {
  // Loops until no visible message dialog remains, so none outlives the host destroyed next.
  while (GtkWidget* box = VisibleMessageBox()) {
    gtk_widget_destroy(box);
  }
  host.reset();
  // Drains pending main-loop events for at most five seconds so that work queued by the destroyed
  // host runs before the next test.
  RunUntil([] { return g_main_context_pending(nullptr) == FALSE; }, std::chrono::seconds(5));
}

// Arguments are joined with commas and no spaces, e.g. "Login(player01,secret99,false)". The
// string is built before locking, so the lock covers only the push.
void PagesTest::Record(const std::string& name, const BridgeArguments& arguments) {
  std::string call = name + "(";
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    call += (i > 0 ? "," : "") + arguments[i].AsText();
  }
  call += ")";
  std::scoped_lock lock(mutex_);
  calls_.push_back(std::move(call));
}

// Returns a copy taken under the lock, so callers never read calls_ while another thread appends
// to it.
std::vector<std::string> PagesTest::Calls() const {
  std::scoped_lock lock(mutex_);
  return calls_;
}

int PagesTest::CountCalls(const std::string& call) const {
  std::scoped_lock lock(mutex_);
  return static_cast<int>(std::count(calls_.begin(), calls_.end(), call));
}

// An id missing from `games` gets the default absent_ without being inserted, unlike games[id]
// below, which inserts it.
const CannedGame& PagesTest::Game(const BridgeArguments& arguments) {
  const auto place = games.find(arguments[0].AsInt32());
  return place != games.end() ? place->second : absent_;
}

void PagesTest::RegisterCannedFunctions() {
  // Registers a function that records its call and answers with `answer`.
  const auto canned = [this](const char* name, std::size_t count,
                             std::function<ScriptValue(const BridgeArguments&)> answer) {
    // Each function is registered with its argument count, to run on the UI thread.
    bridge.Register(name, count, BridgeThread::Ui,
                    [this, name = std::string(name), answer = std::move(answer)](const BridgeArguments& a) {
                      Record(name, a);
                      return answer(a);
                    });
  };
  const auto zero = [](const BridgeArguments&) { return Int(0); };

  // Answers with the row that Load last set.
  canned("GetLanguageID", 0, [this](const BridgeArguments&) { return Int(language); });
  canned("GoUpdate", 0, zero);
  // Every Ready call pushes the remembered login back into the page before answering.
  canned("Ready", 0, [this](const BridgeArguments&) {
    host->CallPage("SetLoginInfo", {ScriptValue{rememberSave}, ScriptValue{Utf8Text{rememberName}},
                                    ScriptValue{Utf8Text{rememberPassword}}});
    return Int(0);
  });
  canned("Login", 3, zero);
  canned("ChangeLanguage", 1, zero);
  canned("OpenUrl", 1, zero);
  canned("GoLoginUI", 0, zero);

  // Clears the page's list, then adds the ids of `list` in order. An id missing from `games` is
  // inserted with default fields and an empty name.
  canned("UpdateUserGameList", 0, [this](const BridgeArguments&) {
    host->CallPage("ClearUserGameList", {});
    for (const int id : list) {
      host->CallPage("AddUserGameToList", {Int(id), ScriptValue{Utf8Text{games[id].name}}});
    }
    return Int(0);
  });
  canned("GetGameShopUrl", 0, [](const BridgeArguments&) { return ScriptValue{SystemText{""}}; });
  canned("GetGameNewsUrl", 0, [](const BridgeArguments&) { return ScriptValue{SystemText{""}}; });
  canned("GetGameHomeUrl", 1, [](const BridgeArguments&) { return ScriptValue{SystemText{""}}; });
  canned("GetIco", 1, [](const BridgeArguments&) { return ScriptValue{SystemText{"this://app/main/gamenews.png"}}; });
  canned("IsAgreeAgreement", 1, [this](const BridgeArguments& a) { return Int(Game(a).agreed ? 1 : 0); });
  canned("SaveAgreement", 2, [this](const BridgeArguments& a) {
    // An argument of 0 means agreed; any other value clears the agreement.
    games[a[0].AsInt32()].agreed = a[1].AsInt32() == 0;
    return Int(0);
  });
  // A game counts as locked while any job is set, i.e. doWhat above 0.
  canned("GameIsLock", 1, [this](const BridgeArguments& a) { return ScriptValue{Game(a).doWhat > 0}; });
  canned("IsInstall", 1, [this](const BridgeArguments& a) { return ScriptValue{Game(a).installed}; });
  canned("GetDoWhat", 1, [this](const BridgeArguments& a) { return Int(Game(a).doWhat); });
  canned("GetStartPross", 1, [this](const BridgeArguments& a) { return Int(Game(a).startPross); });
  canned("GetStartMsg", 1, [this](const BridgeArguments& a) { return ScriptValue{Utf8Text{Game(a).startMsg}}; });
  canned("GetDownStatus", 1, [this](const BridgeArguments& a) { return Int(Game(a).downStatus); });
  canned("GetDownloadPross", 1, [this](const BridgeArguments& a) { return Int(Game(a).downloadPross); });
  canned("GetDownloadMsg", 1, [this](const BridgeArguments& a) { return ScriptValue{Utf8Text{Game(a).downloadMsg}}; });
  canned("GetDefaultFolder", 0, [](const BridgeArguments&) { return ScriptValue{SystemText{"/tmp"}}; });
  // These take the game id, record the call and answer 0.
  for (const char* name :
       {"OpenGameDirectory", "ListRemove", "UninstallGame", "AddLocalGame", "StartGame", "Pause", "Stop"}) {
    canned(name, 1, zero);
  }
  canned("InstallGame", 2, zero);
}

// The language is set before loading, so the page's first GetLanguageID already answers with this
// row. The handler is connected before LoadPage so the finished event cannot be missed, and it is
// disconnected afterwards because `finished` is a local.
void PagesTest::Load(const std::string& address, int row) {
  language = row;
  bool finished = false;
  // The unary + turns the capture-free lambda into a plain function pointer, which G_CALLBACK
  // requires.
  const gulong handler = g_signal_connect(host->View(), "load-changed",
                                          G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
                                            if (event == WEBKIT_LOAD_FINISHED) {
                                              *static_cast<bool*>(data) = true;
                                            }
                                          }),
                                          &finished);
  host->LoadPage(address);
  host->Show();
  ASSERT_TRUE(RunUntil([&] { return finished; })) << address;
  g_signal_handler_disconnect(host->View(), handler);
}

std::string PagesTest::Script(const std::string& body) {
  return PageScriptRun(host->View(), body).Finish();
}

bool PagesTest::WaitFor(const std::string& condition) {
  // Boolean() turns any truthy value into true, so the comparison only needs the text "true".
  return RunUntil([&] { return Script("return Boolean(" + condition + ")") == "true"; });
}

std::optional<ScriptValue> PagesTest::CallFromWorker(const std::string& name, std::vector<ScriptValue> arguments) {
  // The call runs on its own thread. The test thread meanwhile polls the future with a zero wait
  // while RunUntil keeps the main loop turning, so the page can serve the call.
  std::future<std::optional<ScriptValue>> result = std::async(
      std::launch::async,
      [this, name, arguments = std::move(arguments)]() mutable { return host->CallPage(name, std::move(arguments)); });
  if (!RunUntil([&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; })) {
    // Even after this failure, get() below still blocks until the call returns.
    ADD_FAILURE() << name << " did not return";
  }
  return result.get();
}

// Returns nullopt when no visible message dialog appears within the timeout. Otherwise the caption
// is the window title, and any missing headline or text is left empty.
std::optional<PagesTest::MessageBoxTexts> PagesTest::WaitForMessageBox(std::chrono::seconds timeout) {
  if (!RunUntil([] { return VisibleMessageBox() != nullptr; }, timeout)) {
    return std::nullopt;
  }
  GtkWidget* box = VisibleMessageBox();
  std::vector<std::string> labels;
  gtk_container_forall(GTK_CONTAINER(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(box))), CollectLabels,
                       &labels);
  MessageBoxTexts texts;
  const char* title = gtk_window_get_title(GTK_WINDOW(box));
  texts.caption = title != nullptr ? title : "";
  texts.headline = !labels.empty() ? labels[0] : "";
  texts.text = labels.size() > 1 ? labels[1] : "";
  return texts;
}

void PagesTest::DismissMessageBox() {
  if (GtkWidget* box = VisibleMessageBox()) {
    // Does nothing when no message dialog is visible.
    gtk_dialog_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
  }
}

// Matches any toplevel other than the host's window whose direct child is a web view; the last
// match wins. Returns null if none appears before RunUntil gives up.
WebKitWebView* PagesTest::WaitForDialogView() {
  WebKitWebView* found = nullptr;
  RunUntil([&] {
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item != nullptr; item = item->next) {
      auto* window = static_cast<GtkWidget*>(item->data);
      GtkWidget* child = GTK_IS_BIN(window) ? gtk_bin_get_child(GTK_BIN(window)) : nullptr;
      if (GTK_WINDOW(window) != host->Window() && child != nullptr && WEBKIT_IS_WEB_VIEW(child)) {
        found = WEBKIT_WEB_VIEW(child);
      }
    }
    g_list_free(windows);
    return found != nullptr;
  });
  return found;
}

std::string PagesTest::Snapshot(const std::string& name) {
  // Pictures that have just come into view are decoded first.
  RunUntil([] { return false; }, std::chrono::seconds(1));
  const std::string path = (std::filesystem::path(ORVANTA_TEST_ARTIFACTS) / (name + ".png")).string();
  struct Shot {
    bool done = false;
    std::string path;
  } shot{false, path};
  // Snapshots the visible region asynchronously. The callback writes the PNG only when a surface
  // came back, but sets done in every case so the wait below ends.
  webkit_web_view_get_snapshot(
      host->View(), WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* s = static_cast<Shot*>(data);
        cairo_surface_t* surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
        if (surface != nullptr) {
          cairo_surface_write_to_png(surface, s->path.c_str());
          cairo_surface_destroy(surface);
        }
        s->done = true;
      },
      &shot);
  EXPECT_TRUE(RunUntil([&] { return shot.done; })) << "no snapshot for " << name;
  // The path is returned even when no file was written.
  return path;
}

}  // namespace orvanta::test
