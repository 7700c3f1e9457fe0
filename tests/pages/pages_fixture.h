#pragma once

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "library/script_bridge.h"
#include "library/script_value.h"
#include "tests/ui/host_fixture.h"
#include "ui/window_host.h"

namespace orvanta::test {

// What the canned native side knows of one game.
struct CannedGame {
  std::string name{};
  bool installed = false;
  int doWhat = 0;
  int downStatus = 0;
  int downloadPross = 0;
  std::string downloadMsg{};
  int startPross = 0;
  std::string startMsg{};
  bool agreed = false;
};

// The client's real pages in the real engine, under the private display the
// test runs in. The native side answers from canned data: every bridge
// function the pages call is registered here, answers from the members below
// and records its call ("Name(arg,arg)") for the test to check.
class PagesTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Loads a packed page with the language row `row` and waits until it has
  // finished loading.
  void Load(const std::string& address, int row);
  // Runs `body` (an async function body) in the page; its result as JSON text,
  // or "error: ...".
  std::string Script(const std::string& body);
  // Waits until `condition` (a page expression) is true.
  bool WaitFor(const std::string& condition);
  // Calls a page function from a worker thread, as the program's workers do,
  // and waits for its result.
  std::optional<ScriptValue> CallFromWorker(const std::string& name, std::vector<ScriptValue> arguments);

  // The visible message box, if any, and the texts it shows.
  struct MessageBoxTexts {
    std::string caption;
    std::string headline;
    std::string text;
  };
  std::optional<MessageBoxTexts> WaitForMessageBox(std::chrono::seconds timeout = std::chrono::seconds(60));
  void DismissMessageBox();

  // The first top-level window other than the main one that shows a web page.
  WebKitWebView* WaitForDialogView();

  // Saves what the window shows as <artifacts>/<name>.png and returns its path.
  std::string Snapshot(const std::string& name);

  [[nodiscard]] std::vector<std::string> Calls() const;
  [[nodiscard]] int CountCalls(const std::string& call) const;

  int language = 2;
  bool rememberSave = false;
  std::string rememberName;
  std::string rememberPassword;
  std::vector<int> list;
  std::map<int, CannedGame> games;

  ScriptBridge bridge;
  std::unique_ptr<WindowHost> host;

 private:
  void RegisterCannedFunctions();
  void Record(const std::string& name, const BridgeArguments& arguments);
  const CannedGame& Game(const BridgeArguments& arguments);

  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
  CannedGame absent_;
};

}  // namespace orvanta::test
