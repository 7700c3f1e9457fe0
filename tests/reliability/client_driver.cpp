// Runs the client's core the way the program does, without a window, in the
// current folder (service.ini, config.ini, mygamelist.json, Games/), for tests
// that watch a whole process: its files, its output, its death.
//
//   orvanta_client_driver install ID [KILL_PHASE KILL_DELAY_US]
//     start-up, sign-in as the demo account, then install game ID into Games/
//     unless the library already lists it. With KILL_PHASE (download, merge,
//     extract or save) the process kills itself with SIGKILL KILL_DELAY_US
//     microseconds after that phase first shows, having printed
//     "killed-in PHASE" with the phase it was in by then.
//     Exit code 0: the game is installed; 1: it is not; 2: set-up failed.
//
//   orvanta_client_driver scenario
//     start-up, sign-in with remember-password on, list add and remove of game
//     7, install of game 12, its launch through its plug-in, log-off.
//   orvanta_client_driver relogin
//     start-up and sign-in with the remembered password as the login page
//     submits it, then log-off.
//     Exit code 0 when every step had its expected result.

#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>

#include "install/install_job.h"
#include "launch/launch_worker.h"
#include "library/dialog.h"
#include "library/list_membership.h"
#include "library/local_library.h"
#include "settings/config_file.h"
#include "settings/service_settings.h"
#include "signin/login.h"
#include "signin/token_upkeep.h"
#include "startup/startup_worker.h"
#include "support/page_recorder.h"

namespace orvanta {
namespace {

namespace fs = std::filesystem;

constexpr int kSplitGame = 12;
constexpr int kSingleGame = 7;
constexpr const char* kAccount = "demo";
constexpr const char* kPassword = "demo123";

void Say(const std::string& line) {
  const std::string text = line + "\n";
  // write(2) directly: the line must be out before a SIGKILL.
  [[maybe_unused]] const ssize_t ignored = write(STDOUT_FILENO, text.data(), text.size());
}

// Watches the install's folders and names the phase the job is in: volume
// segments written (download), a volume file written (merge), the game folder
// made (extract), a library file written (save).
class PhaseWatch {
 public:
  PhaseWatch(const fs::path& work, const fs::path& games, const fs::path& temporary, int id)
      : fd_(inotify_init1(IN_CLOEXEC)), gameFolder_(std::to_string(id)) {
    inotify_add_watch(fd_, work.c_str(), IN_CREATE);
    gamesWatch_ = inotify_add_watch(fd_, games.c_str(), IN_CREATE);
    temporaryWatch_ = inotify_add_watch(fd_, temporary.c_str(), IN_MODIFY);
  }

  // Kills the process `delay` after `phase` first shows.
  void KillAfter(const std::string& phase, std::chrono::microseconds delay) {
    std::thread([this, phase, delay] {
      alignas(inotify_event) char buffer[4096];
      for (;;) {
        const ssize_t got = read(fd_, buffer, sizeof buffer);
        if (got <= 0) {
          return;
        }
        for (ssize_t at = 0; at < got;) {
          // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): inotify's record layout
          const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
          at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
          const std::string name = event->len > 0 ? event->name : "";
          const char* seen = Classify(event->wd, name);
          if (seen == nullptr) {
            continue;
          }
          current_ = seen;
          if (phase == seen && !armed_.exchange(true)) {
            std::thread([this, delay] {
              std::this_thread::sleep_for(delay);
              Say(std::string("killed-in ") + current_.load());
              kill(getpid(), SIGKILL);
            }).detach();
          }
        }
      }
    }).detach();
  }

 private:
  [[nodiscard]] const char* Classify(int watch, const std::string& name) const {
    if (watch == temporaryWatch_) {
      return name.find(".part") != std::string::npos ? "download" : "merge";
    }
    if (watch == gamesWatch_) {
      return name == gameFolder_ ? "extract" : nullptr;
    }
    return name.rfind("mygamelist.json.tmp", 0) == 0 ? "save" : nullptr;
  }

  int fd_;
  std::string gameFolder_;
  int gamesWatch_ = -1;
  int temporaryWatch_ = -1;
  std::atomic<const char*> current_{"start"};
  std::atomic<bool> armed_{false};
};

struct Client {
  test::PageRecorder page;
  std::unique_ptr<Dialog> dialog;

  bool Start() {
    const fs::path folder = fs::current_path();
    ServiceSettingsResult service = LoadServiceSettings(folder / kServiceSettingsFile);
    if (!service.settings) {
      std::cerr << service.problem << '\n';
      return false;
    }
    const StartupSettings settings = LoadStartupSettings(folder);
    page.AnswerEnglishTexts();
    dialog = std::make_unique<Dialog>(page, std::move(*service.settings), folder);
    dialog->ApplyStartupSettings(settings);
    StartupWorker(*dialog);
    return page.Count("LoadPage " + std::string(kLoginPage)) == 1;
  }

  bool SignIn(const std::string& password, bool remember) {
    page.Clear();
    Login(*dialog, kAccount, password, remember);
    dialog->WaitForWorkers();
    return page.Count("LoadPage " + std::string(kMainPage)) == 1;
  }

  // The password field's text as the login page fills it from SetLoginInfo.
  std::string ShownPassword() {
    page.Clear();
    Ready(*dialog);
    for (const test::PageRecorder::Event& event : page.Events()) {
      if (event.name == "SetLoginInfo" && event.arguments.size() == 3) {
        return test::TextOf(event.arguments[2]).substr(0, 19);
      }
    }
    return {};
  }
};

int RunInstall(int id, const std::string& killPhase, std::chrono::microseconds killDelay) {
  Client client;
  if (!client.Start() || !client.SignIn(kPassword, false)) {
    return 2;
  }
  if (client.dialog->IsInstall(id)) {
    Say("already installed");
    return 0;
  }
  const fs::path work = fs::current_path();
  const fs::path games = work / "Games";
  fs::create_directories(TemporaryFolder(games.string(), id));
  PhaseWatch watch(work, games, TemporaryFolder(games.string(), id), id);
  if (!killPhase.empty()) {
    watch.KillAfter(killPhase, killDelay);
  }
  InstallGame(*client.dialog, id, games.string());
  client.dialog->WaitForWorkers();
  const bool installed = client.dialog->IsInstall(id);
  Say(installed ? "installed" : "not installed");
  return installed ? 0 : 1;
}

// Each step says whether it had its expected result.
int RunScenario() {
  Client client;
  if (!client.Start()) {
    return 2;
  }
  bool ok = client.ShownPassword().empty();
  ok = client.SignIn(kPassword, true) && ok;
  Say(std::string("signed in: ") + (ok ? "yes" : "no"));
  UpdateUserGameList(*client.dialog);
  ok = ListAdd(*client.dialog, kSingleGame) == 1 && ok;
  ListRemove(*client.dialog, kSingleGame);
  ok = !client.dialog->InUserGameList(kSingleGame) && ok;
  Say(std::string("list changed: ") + (ok ? "yes" : "no"));

  InstallGame(*client.dialog, kSplitGame, (fs::current_path() / "Games").string());
  client.dialog->WaitForWorkers();
  ok = client.dialog->IsInstall(kSplitGame) && ok;
  Say(std::string("installed: ") + (ok ? "yes" : "no"));

  client.page.Clear();
  bool launched = false;
  StartGame(*client.dialog, kSplitGame, [&](std::int32_t gameId) {
    launched = true;
    client.dialog->StartWorker([&client, gameId] { LaunchWorker(*client.dialog, gameId); });
  });
  client.dialog->WaitForWorkers();
  // No message: neither an expiry nor a plug-in that failed to load.
  ok = launched && client.page.Count("Msg") == 0 && client.dialog->GetDoWhat(kSplitGame) == kIdle && ok;
  Say(std::string("launched: ") + (ok ? "yes" : "no"));

  GoLoginUI(*client.dialog);
  ok = !client.ShownPassword().empty() && ok;
  Say(std::string("logged off: ") + (ok ? "yes" : "no"));
  return ok ? 0 : 1;
}

int RunRelogin() {
  Client client;
  if (!client.Start()) {
    return 2;
  }
  const std::string shown = client.ShownPassword();
  const bool ok = shown.size() == 19 && client.SignIn(shown, true);
  GoLoginUI(*client.dialog);
  Say(std::string("signed in again: ") + (ok ? "yes" : "no"));
  return ok ? 0 : 1;
}

}  // namespace
}  // namespace orvanta

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  try {
    if (args.size() == 2 && args[0] == "install") {
      return orvanta::RunInstall(std::stoi(args[1]), {}, {});
    }
    if (args.size() == 4 && args[0] == "install") {
      return orvanta::RunInstall(std::stoi(args[1]), args[2], std::chrono::microseconds(std::stoll(args[3])));
    }
    if (args.size() == 1 && args[0] == "scenario") {
      return orvanta::RunScenario();
    }
    if (args.size() == 1 && args[0] == "relogin") {
      return orvanta::RunRelogin();
    }
  } catch (const std::exception& error) {
    std::cerr << "orvanta_client_driver: " << error.what() << '\n';
    return 2;
  }
  std::cerr << "usage: orvanta_client_driver install ID [PHASE DELAY_US] | scenario | relogin\n";
  return 2;
}
