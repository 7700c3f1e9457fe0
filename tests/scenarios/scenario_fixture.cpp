/*
 * Runs each scenario against a fresh copy of the content served by a dev service, and starts the
 * client as its own process with a private working folder and config folder. The constructor
 * listens on a Unix socket inside the config folder, and Start hands that socket's path to each
 * child through its environment. NextWindow accepts one connection for each client run that comes
 * up, and records the pid the window reports when it is positive. TearDown ends every recorded
 * pid, reaps the started children and falls back to SIGKILL. A listener registered at static init
 * saves a root-window screenshot at each test's first failure.
 */
#include "tests/scenarios/scenario_fixture.h"

#include <fcntl.h>
#include <gtk/gtk.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <thread>

extern char** environ;

namespace orvanta::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Saves what the screen shows (the client's windows and any box above them).
bool SaveScreen(const fs::path& file) {
  // The display check runs once per process; without a display, every later call returns false
  // without trying again.
  static const bool ready = gdk_init_check(nullptr, nullptr) != FALSE;
  if (!ready) {
    return false;
  }
  GdkWindow* root = gdk_get_default_root_window();
  // The whole root window is captured at its current size, so anything else on screen is in the
  // picture too.
  GdkPixbuf* shot = gdk_pixbuf_get_from_window(root, 0, 0, gdk_window_get_width(root), gdk_window_get_height(root));
  if (shot == nullptr) {
    return false;
  }
  const bool saved = gdk_pixbuf_save(shot, file.c_str(), "png", nullptr, nullptr) != FALSE;
  // The pixbuf belongs to this function and is released whether or not saving worked.
  g_object_unref(shot);
  return saved;
}

// Keeps a screenshot of the first failure of each scenario, named after it.
class FailureScreenshots : public ::testing::EmptyTestEventListener {
 public:
  // The test's name is kept here: asking GoogleTest for it while it reports a
  // result would wait on its own lock.
  void OnTestStart(const ::testing::TestInfo& test) override {
    // Resetting here limits each scenario to one screenshot.
    taken_ = false;
    name_ = std::string(test.test_suite_name()) + "." + test.name();
  }

  void OnTestPartResult(const ::testing::TestPartResult& result) override {
    // name_ stays empty until the first test starts, so failures reported before then take no
    // screenshot.
    if (!result.failed() || taken_ || name_.empty()) {
      return;
    }
    taken_ = true;
    fs::create_directories(ORVANTA_TEST_ARTIFACTS);
    const fs::path file = fs::path(ORVANTA_TEST_ARTIFACTS) / (name_ + ".png");
    if (SaveScreen(file)) {
      std::cout << "Screenshot of the failure: " << file.string() << std::endl;
    } else {
      std::cout << "No screenshot of the failure could be taken" << std::endl;
    }
  }

 private:
  bool taken_ = false;
  std::string name_;
};

// Listens from before the first test starts.
const bool kWatchingFailures = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new FailureScreenshots);
  return true;
}();

// A copy of the content made at build time (the demo content with the demo
// updater in every game, as DevService's `plugin` option makes it).
DevService::Options ServiceOptions(const fs::path& data) {
  // Recursive copy with overwrite lets the content land in the already existing temporary folder.
  fs::copy(ORVANTA_SCENARIO_CONTENT, data, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  DevService::Options options;
  options.dataDir = data;
  options.clientBinary = ORVANTA_SCENARIO_CLIENT;
  return options;
}

bool Alive(pid_t pid) {
  // Signal 0 only probes for the process; an exited child that is not yet reaped still counts as
  // alive.
  return kill(pid, 0) == 0;
}

}  // namespace

std::string EntryOf(int game) {
  // For example, EntryOf(7) gives #items .Game[value="7"].
  return "#items .Game[value=\"" + std::to_string(game) + "\"]";
}

ScenarioTest::ScenarioTest() : service_(ServiceOptions(content_.path())) {
  EXPECT_TRUE(kWatchingFailures);
  service_.WriteServiceIni(work_.path());
  languages_ = ReadLanguageTable(fs::path(ORVANTA_PAGES_DIR) / "language.tis");

  socketPath_ = config_.path() / "control";
  listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socketPath_.c_str(), sizeof address.sun_path - 1);
  if (listener_ < 0 || bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener_, 8) != 0) {
    ADD_FAILURE() << "cannot listen on " << socketPath_;
  }
}

ScenarioTest::~ScenarioTest() {
  if (listener_ >= 0) {
    close(listener_);
  }
}

void ScenarioTest::TearDown() {
  // Whatever still runs is ended; the scenario has said what it expects.
  for (const pid_t pid : seen_) {
    if (Alive(pid)) {
      kill(pid, SIGTERM);
    }
  }
  // This works on a copy because WaitForExit erases reaped pids from started_ during the loop.
  const std::vector<pid_t> children = started_;
  for (const pid_t pid : children) {
    if (!WaitForExit(pid, std::chrono::seconds(30))) {
      kill(pid, SIGKILL);
      WaitForExit(pid, std::chrono::seconds(30));
    }
  }
  // One deadline is shared by every pid, so this final wait lasts about 30 seconds at most;
  // non-children cannot be reaped here, so they are polled.
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  for (const pid_t pid : seen_) {
    while (Alive(pid) && Clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
}

fs::path ScenarioTest::ScenarioClient() {
  return ORVANTA_SCENARIO_CLIENT;
}

pid_t ScenarioTest::Start(const std::vector<std::string>& arguments, const fs::path& program) {
  std::vector<std::string> all = {program.string()};
  all.insert(all.end(), arguments.begin(), arguments.end());
  std::vector<std::string> environment;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    const std::string_view text = *variable;
    // Inherited values are dropped so the child sees exactly one of each, pointing at this test's
    // folders.
    if (!text.starts_with("XDG_CONFIG_HOME=") && !text.starts_with("ORVANTA_SCENARIO_SOCKET=")) {
      environment.emplace_back(text);
    }
  }
  environment.push_back("XDG_CONFIG_HOME=" + config_.path().string());
  environment.push_back("ORVANTA_SCENARIO_SOCKET=" + socketPath_.string());

  // The pointers go into the strings' own buffers, so `all` and `environment` must outlive
  // posix_spawn; the trailing nullptr ends argv and envp.
  const auto pointers = [](std::vector<std::string>& texts) {
    std::vector<char*> list;
    for (std::string& text : texts) {
      list.push_back(text.data());
    }
    list.push_back(nullptr);
    return list;
  };
  std::vector<char*> argv = pointers(all);
  std::vector<char*> envp = pointers(environment);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child starts in the working folder, where the constructor wrote service.ini.
  posix_spawn_file_actions_addchdir_np(&actions, work_.path().c_str());
  pid_t pid = -1;
  // posix_spawn does not search PATH, so `program` must be a usable path.
  const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  EXPECT_EQ(error, 0) << "cannot start " << program;
  if (error == 0) {
    // Only a successful spawn is tracked; on failure the returned pid is -1.
    started_.push_back(pid);
  }
  return pid;
}

std::unique_ptr<ClientWindow> ScenarioTest::NextWindow(std::chrono::seconds timeout) {
  pollfd wait{listener_, POLLIN, 0};
  // A zero timeout only checks whether a connection is already pending.
  if (listener_ < 0 || poll(&wait, 1, static_cast<int>(timeout.count() * 1000)) != 1) {
    return nullptr;
  }
  const int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
  if (connection < 0) {
    return nullptr;
  }
  auto window = std::make_unique<ClientWindow>(connection);
  if (window->Pid() > 0) {
    seen_.push_back(window->Pid());
  }
  return window;
}

std::unique_ptr<ClientWindow> ScenarioTest::Open(const std::vector<std::string>& arguments) {
  Start(arguments);
  return NextWindow();
}

std::optional<int> ScenarioTest::WaitForExit(pid_t pid, std::chrono::seconds timeout) {
  const auto deadline = Clock::now() + timeout;
  do {
    int status = 0;
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      started_.erase(std::remove(started_.begin(), started_.end(), pid), started_.end());
      // A child killed by a signal reports 128 plus its number; SIGTERM (15) gives 143.
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    // A negative result means the pid is not a waitable child, so this gives up at once; 0 means
    // it still runs. The do-while checks at least once, even with a zero timeout.
    if (done < 0) {
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } while (Clock::now() < deadline);
  return std::nullopt;
}

void ScenarioTest::SignIn(ClientWindow& window, const DemoAccount& account, bool remember) {
  ASSERT_TRUE(window.WaitForPage("login"));
  window.Type("#username", std::string(account.name));
  window.Type("#passwd", std::string(account.password));
  // Property answers with JSON text, so the box is clicked only when its state differs from
  // `remember`.
  if (window.Property("#remember", "checked") != (remember ? "true" : "false")) {
    window.Click("#remember");
  }
  window.Click("#enter");
  ASSERT_TRUE(window.WaitForPage("main"));
  ASSERT_TRUE(window.WaitFor("document.querySelector('#items .Game')"));
}

void ScenarioTest::Select(ClientWindow& window, int game) {
  window.Click(EntryOf(game));
  // A hidden element has a null offsetParent, so this waits until the entry is checked and either
  // game bar is laid out.
  ASSERT_TRUE(window.WaitFor("document.querySelector(" + Quoted(EntryOf(game)) +
                             ").classList.contains('checked') && (document.querySelector('.GamePage2').offsetParent "
                             "!== null || document.querySelector('.GamePage3').offsetParent !== null)"));
}

bool ScenarioTest::Eventually(const std::function<bool()>& condition, std::chrono::seconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (!condition()) {
    // The condition is always tried at least once; it fails only after a check that comes past the
    // deadline.
    if (Clock::now() > deadline) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return true;
}

std::string ScenarioTest::Language(int row, const std::string& key) const {
  // The pages show the table's texts as HTML; the tests read the text content.
  const std::string html = languages_.at(static_cast<std::size_t>(row)).Text(key);
  std::string text;
  bool inTag = false;
  // Tags are dropped character by character and entities are left as written: "<b>Log</b> off"
  // gives "Log off".
  for (const char c : html) {
    if (c == '<') {
      inTag = true;
    } else if (c == '>') {
      inTag = false;
    } else if (!inTag) {
      text.push_back(c);
    }
  }
  return text;
}

std::vector<int> ScenarioTest::ShownList(ClientWindow& window) {
  const nlohmann::json ids = nlohmann::json::parse(
      window.Script("return [...document.querySelectorAll('#items .GameEx')].map((e) => Number(e.value))"), nullptr,
      false);
  // An unparsable result gives {-1}, which no expected list matches.
  return ids.is_array() ? ids.get<std::vector<int>>() : std::vector<int>{-1};
}

int ScenarioTest::RequestCount(std::string_view path, std::string_view method) {
  int count = 0;
  for (const ReceivedRequest& request : service_.Requests()) {
    // An empty `method` counts requests of any method.
    count += request.path == path && (method.empty() || request.method == method) ? 1 : 0;
  }
  return count;
}

std::string ScenarioTest::ReadWorkFile(const std::string& name) const {
  std::ifstream in(work_.path() / name, std::ios::binary);
  std::ostringstream text;
  // A missing file yields an empty string.
  text << in.rdbuf();
  return text.str();
}

}  // namespace orvanta::test
