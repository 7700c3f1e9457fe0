// The server as a process: its address line, its exit codes and a clean stop on
// SIGTERM and SIGINT, even with an answer stalled.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "service_client.h"
#include "support/dev_service.h"

extern char** environ;

namespace orvanta::test {
namespace {

// Starts the server with these arguments; its standard output goes to stdoutFd,
// or with its standard error to /dev/null when stdoutFd is -1.
pid_t Launch(const std::vector<std::string>& options, int stdoutFd) {
  std::vector<std::string> arguments{ORVANTA_DEVSERVICE_BINARY};
  arguments.insert(arguments.end(), options.begin(), options.end());
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  for (std::string& argument : arguments) {
    argv.push_back(argument.data());
  }
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (stdoutFd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  }
  pid_t pid = -1;
  EXPECT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

int WaitExit(pid_t pid) {
  int status = 0;
  EXPECT_EQ(waitpid(pid, &status, 0), pid);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Runs the server to its end and returns its exit code; a server still running
// after a minute is ended with SIGKILL (code 137).
int RunToEnd(const std::vector<std::string>& options) {
  const pid_t pid = Launch(options, -1);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      return WaitExit(pid);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The server started with its standard output on a pipe, and its address line.
struct Started {
  pid_t pid = -1;
  std::string firstLine;
};

Started Start(const std::filesystem::path& data) {
  int fds[2];
  EXPECT_EQ(pipe2(fds, O_CLOEXEC), 0);
  Started started;
  started.pid = Launch({"--data", data.string(), "--port", "0"}, fds[1]);
  close(fds[1]);
  char c = 0;
  while (read(fds[0], &c, 1) == 1 && c != '\n') {
    started.firstLine.push_back(c);
  }
  // The rest of the start text is not needed; the server ignores a closed pipe.
  close(fds[0]);
  return started;
}

TEST(ProcessTest, StopsCleanlyOnSigtermAndSigint) {
  TempDir dir;
  DevService::MakeDemoContent(dir.path());
  for (const int signal : {SIGTERM, SIGINT}) {
    const Started server = Start(dir.path());
    EXPECT_EQ(server.firstLine.rfind("http://127.0.0.1:", 0), 0U) << server.firstLine;
    kill(server.pid, signal);
    EXPECT_EQ(WaitExit(server.pid), 0) << "signal " << signal;
  }
}

TEST(ProcessTest, StopsWhileAnAnswerIsStalled) {
  DevService service;
  ServiceClient client(service);
  service.SetFault({.path = "/clients/7/7.zip", .kind = "stall", .number = 600});
  auto stalled =
      std::async(std::launch::async, [&] { return static_cast<bool>(client.Http().Get("/clients/7/7.zip")); });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (service.Requests().empty()) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(service.Stop(), 0);
  stalled.get();
}

TEST(ProcessTest, RefusesToStartWithoutItsData) {
  TempDir dir;
  const std::string data = dir.path().string();
  EXPECT_EQ(RunToEnd({"--data", data, "--port", "0"}), 2);
  EXPECT_EQ(RunToEnd({"--port", "0"}), 2);
  EXPECT_EQ(RunToEnd({"--data", data, "--port", "70000"}), 2);
  EXPECT_EQ(RunToEnd({"--data", data, "--unknown", "1"}), 2);
  EXPECT_EQ(RunToEnd({"--help"}), 0);

  DevService::MakeDemoContent(dir.path());
  EXPECT_EQ(RunToEnd({"--data", data, "--port", "0", "--client-binary", (dir / "missing").string()}), 2);
  // A port in use is refused, not shared.
  DevService running;
  EXPECT_EQ(RunToEnd({"--data", data, "--port", std::to_string(running.Port())}), 1);
}

}  // namespace
}  // namespace orvanta::test
