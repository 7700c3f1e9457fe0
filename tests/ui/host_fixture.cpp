/*
 * Test helpers that run the GTK main loop from a test until a condition holds, run scripts in a
 * WebKit view and wait for their JSON results, and set up a window host over the packed test
 * pages. RunUntil is the only wait used here: PageScriptRun::Finish and HostTest::Load both spin
 * the loop through it, because WebKit replies and load signals arrive only while the loop runs on
 * this thread.
 */
#include "tests/ui/host_fixture.h"

#include <gtk/gtk.h>

#include <utility>

#include "orvanta_test_pages.h"
#include "ui/engine.h"
#include "ui/glib_ptr.h"
#include "ui/packed_pages.h"

namespace orvanta::test {

bool RunUntil(const std::function<bool()>& done, std::chrono::seconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // A steady tick, so the loop wakes to check even when nothing else happens.
  const guint tick = g_timeout_add(
      10, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  // Each blocking iteration returns by the next 10 ms tick at the latest, so the deadline is
  // checked about that often.
  while (!done() && std::chrono::steady_clock::now() < deadline) {
    g_main_context_iteration(nullptr, TRUE);
  }
  // The tick is removed on every exit, so repeated calls don't pile up sources on the default
  // context.
  g_source_remove(tick);
  // done is asked once more, so a condition that came true in the last iteration still counts,
  // even past the deadline.
  return done();
}

PageScriptRun::PageScriptRun(WebKitWebView* view, const std::string& body) : state_(std::make_shared<State>()) {
  webkit_web_view_call_async_javascript_function(
      view, body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        // The callback takes ownership of the heap copy of the shared pointer passed as user data
        // and frees it here; the state therefore lives until the reply comes, even if this
        // PageScriptRun is gone by then.
        std::unique_ptr<std::shared_ptr<State>> state(static_cast<std::shared_ptr<State>*>(data));
        GError* error = nullptr;
        GObjectPtr<JSCValue> value(
            webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error));
        if (error != nullptr) {
          (*state)->result = std::string("error: ") + error->message;
          g_error_free(error);
        } else {
          // jsc_value_to_json gives null for undefined, which is reported as the text undefined.
          GCharPtr json(value ? jsc_value_to_json(value.get(), 0) : nullptr);
          (*state)->result = json ? json.get() : "undefined";
        }
        (*state)->done = true;
      },
      new std::shared_ptr<State>(state_));
}

std::string PageScriptRun::Finish() {
  const bool finished = RunUntil([this] { return state_->done; });
  // On timeout the reply may still arrive later; it writes to the shared state, not to this
  // object.
  return finished ? state_->result : std::string("error: no answer");
}

void HostTest::SetUp() {
  std::unique_ptr<Engine> engine =
      Engine::Start(std::make_unique<PackedPages>(orvanta_test_pages_data(), orvanta_test_pages_size()));
  // A null engine fails the test here, before any host is built.
  ASSERT_TRUE(engine) << "no display";
  host = std::make_unique<WindowHost>(std::move(engine), false, bridge);
}

void HostTest::TearDown() {
  host.reset();
}

void HostTest::Load(const std::string& address) {
  bool finished = false;
  // The leading + turns the captureless lambda into a plain function pointer, which G_CALLBACK
  // needs.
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
  // The handler is removed after the wait so that load events from later calls don't write to this
  // call's local flag.
  g_signal_handler_disconnect(host->View(), handler);
}

std::string HostTest::Script(const std::string& body) {
  // Each script runs to completion, or to the 60 second default timeout, before Script returns.
  return PageScriptRun(host->View(), body).Finish();
}

}  // namespace orvanta::test
