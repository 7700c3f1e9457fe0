#pragma once

#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "library/script_bridge.h"
#include "ui/window_host.h"

namespace orvanta::test {

// Runs the GTK main loop until `done` holds or `timeout` has passed; returns
// whether it holds.
bool RunUntil(const std::function<bool()>& done, std::chrono::seconds timeout = std::chrono::seconds(60));

// A script started in the page's own world; `Finish` waits for its result.
class PageScriptRun {
 public:
  PageScriptRun(WebKitWebView* view, const std::string& body);
  // The result as JSON text, "undefined", or "error: <message>".
  std::string Finish();
  [[nodiscard]] bool Done() const { return state_->done; }

 private:
  struct State {
    bool done = false;
    std::string result;
  };
  std::shared_ptr<State> state_;
};

// A window host on the test pages (tests/ui/pages), with a fresh bridge the test
// fills before loading a page.
class HostTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Loads a packed page and waits until it has finished loading.
  void Load(const std::string& address);
  // Runs `body` (an async function body) in the page and returns its result as
  // JSON text (see PageScriptRun).
  std::string Script(const std::string& body);

  ScriptBridge bridge;
  std::unique_ptr<WindowHost> host;
};

}  // namespace orvanta::test
