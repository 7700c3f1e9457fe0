/*
 * Tests how the client reads its command line and, using real processes, how it behaves when
 * started more than once. Each fixture test copies the built client into a temporary folder and
 * starts it with fork and execve. It then waits until the window manager lists a window owned by
 * that pid. Further starts follow, and the test checks their exit codes, the leftover update copy
 * and who owns a window. HasWindow asks xprop for the root window's client list, then asks each
 * window for its owning pid.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/command_line.h"
#include "platform/update_copy.h"
#include "support/temp_dir.h"

namespace orvanta {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The first element is the program path and never a switch; the other arguments may appear in any
// order with other words between them.
TEST(CommandLine, SwitchesAreWholeArgumentsInExactCase) {
  struct Case {
    std::vector<std::string> arguments;
    bool debug;
    bool update;
    bool help;
    bool version;
  };
  const std::vector<Case> cases = {
      {{"orvanta"}, false, false, false, false},
      {{"orvanta", "-debug"}, true, false, false, false},
      {{"orvanta", "x", "-update", "y", "-debug"}, true, true, false, false},
      {{"orvanta", "-Debug", "-UPDATE"}, false, false, false, false},
      {{"orvanta", "-debugx", "--update", "debug"}, false, false, false, false},
      {{"-debug"}, false, false, false, false},  // the program path is no switch
      {{}, false, false, false, false},
      {{"orvanta", "--help", "-debug"}, true, false, true, false},
      {{"orvanta", "--version"}, false, false, false, true},
      {{"orvanta", "-help", "-version", "--Help", "--version=1"}, false, false, false, false},
  };
  for (const Case& c : cases) {
    const CommandLine parsed = ParseCommandLine(c.arguments);
    EXPECT_EQ(parsed.Debug, c.debug);
    EXPECT_EQ(parsed.Update, c.update);
    EXPECT_EQ(parsed.Help, c.help);
    EXPECT_EQ(parsed.Version, c.version);
  }
}

// Starts the client in `folder` with `arguments`; its output is dropped.
// `display` false starts it without one.
pid_t StartClient(const fs::path& program, const std::vector<std::string>& arguments, const fs::path& folder,
                  bool display = true) {
  // argv and envp point into `all` and `environ` and are built before fork, so the child only has
  // to call execve.
  std::vector<std::string> all = {program.string()};
  all.insert(all.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  argv.reserve(all.size() + 1);
  for (std::string& argument : all) {
    argv.push_back(argument.data());
  }
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    const std::string_view text = *variable;
    // With `display` false, both DISPLAY and WAYLAND_DISPLAY are dropped, so the client finds no
    // display of either kind.
    if (display || (!text.starts_with("DISPLAY=") && !text.starts_with("WAYLAND_DISPLAY="))) {
      envp.push_back(*variable);
    }
  }
  envp.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    if (chdir(folder.c_str()) == 0) {
      execve(argv[0], argv.data(), envp.data());
    }
    // Exit code 127 is reached only when chdir or execve fails.
    _exit(127);
  }
  return pid;
}

// The exit code, or nothing while the process still runs after `timeout`.
std::optional<int> WaitForExit(pid_t pid, std::chrono::seconds timeout = 60s) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // Polls without blocking every 50 ms; the do-while checks at least once, even when the timeout
  // is zero.
  do {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      // A process killed by a signal reads as 128 plus its number, e.g. SIGTERM (15) gives 143.
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    std::this_thread::sleep_for(50ms);
  } while (std::chrono::steady_clock::now() < deadline);
  return std::nullopt;
}

void Stop(pid_t pid) {
  kill(pid, SIGTERM);
  // Reaps the child, giving it up to the default 60 seconds to exit.
  WaitForExit(pid);
}

std::string Output(const std::string& command) {
  std::string text;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe) != nullptr) {
      text += buffer;
    }
    pclose(pipe);
  }
  return text;
}

// Whether the window manager manages a window of the process.
bool HasWindow(pid_t pid) {
  // The window ids follow the '#' and are separated by commas; each one is then asked for its
  // _NET_WM_PID.
  const std::string list = Output("xprop -root _NET_CLIENT_LIST 2>/dev/null");
  const auto hash = list.find('#');
  if (hash == std::string::npos) {
    return false;
  }
  std::istringstream ids(list.substr(hash + 1));
  std::string id;
  while (std::getline(ids, id, ',')) {
    const std::string owner = Output("xprop -id " + id + " _NET_WM_PID 2>/dev/null");
    // Matching "= <pid>" followed by a newline keeps pid 12 from matching a window owned by pid
    // 123.
    if (owner.find("= " + std::to_string(pid) + "\n") != std::string::npos) {
      return true;
    }
  }
  return false;
}

bool WaitForWindow(pid_t pid) {
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (!HasWindow(pid)) {
    if (std::chrono::steady_clock::now() > deadline) {
      return false;
    }
    std::this_thread::sleep_for(100ms);
  }
  return true;
}

class ClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    client = folder / "orvanta";
    // The copy lives in the temporary folder, so the update copy and config.ini are written beside
    // it and removed with it.
    fs::copy_file(ORVANTA_CLIENT_PATH, client);
    first = StartClient(client, {}, folder.path());
    ASSERT_TRUE(WaitForWindow(first));
  }

  void TearDown() override { Stop(first); }

  test::TempDir folder;
  fs::path client;
  pid_t first = 0;
};

TEST_F(ClientTest, ASecondStartEndsAtOnceWithoutAWindow) {
  EXPECT_TRUE(fs::exists(folder / "config.ini"));
  // The update copy is placed beside the client, and the second start is expected to delete it.
  const fs::path leftover = UpdateCopyOf(client.string());
  fs::copy_file(client, leftover);

  // Started from the update copy without "-update": nothing is deleted, and
  // another instance runs.
  const pid_t fromCopy = StartClient(leftover, {}, folder.path());
  EXPECT_EQ(WaitForExit(fromCopy), 0);
  EXPECT_TRUE(fs::exists(leftover));

  // Started again, with switches in another case: the leftover copy goes, and
  // so does the process, without a window.
  const pid_t second = StartClient(client, {"-Update", "-Debug"}, folder.path());
  EXPECT_EQ(WaitForExit(second), 0);
  EXPECT_FALSE(fs::exists(leftover));
  EXPECT_FALSE(HasWindow(second));

  // The first instance was not disturbed.
  EXPECT_FALSE(WaitForExit(first, 1s).has_value());
  EXPECT_TRUE(HasWindow(first));
}

TEST_F(ClientTest, AStartWithUpdateProceedsWhileAnotherInstanceRuns) {
  const pid_t updated = StartClient(client, {"-update"}, folder.path());
  EXPECT_TRUE(WaitForWindow(updated));
  EXPECT_FALSE(WaitForExit(updated, 1s).has_value());
  Stop(updated);
}

// "--help" and "--version" answer on standard output while an instance runs,
// instead of ending silently as a second start does, and leave it alone.
TEST_F(ClientTest, HelpAndVersionAnswerWhileAnInstanceRuns) {
  for (const std::string option : {"--help", "--version"}) {
    SCOPED_TRACE(option);
    // The single quotes let the shell take a path that contains spaces as one word.
    FILE* pipe = popen(("'" + client.string() + "' " + option).c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe) != nullptr) {
      output += buffer;
    }
    const int status = pclose(pipe);
    // pclose returns the wait status of the shell.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_NE(output.find(option == "--help" ? "Usage: orvanta" : "orvanta " ORVANTA_PROJECT_VERSION),
              std::string::npos)
        << output;
  }
  EXPECT_FALSE(WaitForExit(first, 1s).has_value());
  EXPECT_TRUE(HasWindow(first));
}

TEST(Client, EndsWithMinusOneWithoutADisplay) {
  test::TempDir folder;
  // An exit status of -1 keeps only its low eight bits, so it reads back as 255.
  EXPECT_EQ(WaitForExit(StartClient(ORVANTA_CLIENT_PATH, {}, folder.path(), false)), 255);
}

}  // namespace
}  // namespace orvanta
