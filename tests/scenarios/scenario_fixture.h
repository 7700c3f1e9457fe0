#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/dev_service.h"
#include "support/temp_dir.h"
#include "tests/pages/language_table.h"
#include "tests/scenarios/client_window.h"

namespace orvanta::test {

// The whole client, started as a program in a working folder of its own (with
// its "service.ini" and its own XDG_CONFIG_HOME), against the dev service whose
// games carry the demo updater plug-in "UpdateGame.so". The scenario build of the client
// (scenario_client.cpp) is what the manifest offers, so it starts without
// updating itself. A failing scenario leaves a screenshot of the screen at its
// first failure in the artifacts folder, named after the scenario.
class ScenarioTest : public ::testing::Test {
 protected:
  ScenarioTest();
  ~ScenarioTest() override;
  void TearDown() override;

  // Starts `program` with `arguments` in the working folder; returns its id.
  pid_t Start(const std::vector<std::string>& arguments = {}, const std::filesystem::path& program = ScenarioClient());
  // The window of the next client run that comes up, or nullptr.
  std::unique_ptr<ClientWindow> NextWindow(std::chrono::seconds timeout = kWait);
  // Start, then NextWindow.
  std::unique_ptr<ClientWindow> Open(const std::vector<std::string>& arguments = {});
  // The exit code of a started program, or nothing when it still runs.
  std::optional<int> WaitForExit(pid_t pid, std::chrono::seconds timeout = kWait);

  // From a fresh start: waits for the login page, signs in as the player does
  // and waits for the main page with its list.
  void SignIn(ClientWindow& window, const DemoAccount& account, bool remember = false);
  // Selects a game of the main page's list and waits for its bar.
  void Select(ClientWindow& window, int game);

  // Waits until `condition` holds.
  static bool Eventually(const std::function<bool()>& condition, std::chrono::seconds timeout = kWait);

  // A text of the pages' language table, as the pages show it.
  [[nodiscard]] std::string Language(int row, const std::string& key) const;
  // The ids of the main page's list, in order, news entry left out.
  static std::vector<int> ShownList(ClientWindow& window);
  // Requests the service received for `path`.
  int RequestCount(std::string_view path, std::string_view method = {});

  static std::filesystem::path ScenarioClient();
  [[nodiscard]] const std::filesystem::path& Work() const { return work_.path(); }
  [[nodiscard]] std::string ReadWorkFile(const std::string& name) const;

  TempDir work_;
  TempDir config_;
  TempDir content_;
  DevService service_;

 private:
  std::vector<pid_t> started_;
  std::vector<pid_t> seen_;
  std::vector<LanguageRow> languages_;
  int listener_ = -1;
  std::filesystem::path socketPath_;
};

// The selector of the main page's list entry of `game`.
std::string EntryOf(int game);

}  // namespace orvanta::test
