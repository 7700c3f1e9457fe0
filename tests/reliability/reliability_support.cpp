/*
 * Support for the reliability tests: a loopback port held bound but not listening, a child-process
 * runner with a deadline, MD5 digests of a directory tree, extraction of a published archive with
 * the external 7z tool, the order of volume fetches seen by the dev service, and a check of the
 * library file. DeadPort owns its socket descriptor and closes it when destroyed. The functions
 * share no state.
 */
#include "reliability_support.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "service/md5.h"
#include "settings/library_file.h"

namespace orvanta::test {

namespace fs = std::filesystem;

namespace {

int BindLoopback(int port, int& bound) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    return -1;
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(0x7f000001U);  // 127.0.0.1
  socklen_t length = sizeof address;
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): the socket interface takes the generic form
  auto* generic = reinterpret_cast<sockaddr*>(&address);
  if (bind(fd, generic, length) != 0 || getsockname(fd, generic, &length) != 0) {
    close(fd);
    return -1;
  }
  bound = ntohs(address.sin_port);
  return fd;
}

}  // namespace

DeadPort::DeadPort() {
  // Port 0 lets the kernel choose, and BindLoopback writes the chosen port into port_; getting
  // none at all is fatal for the test.
  fd_ = BindLoopback(0, port_);
  if (fd_ < 0) {
    throw std::runtime_error("no port to hold");
  }
}

// port_ keeps the requested number whatever the bind does; when the bind fails, fd_ stays -1, so
// the port is not held and the destructor has nothing to close.
DeadPort::DeadPort(int port) : port_(port) {
  int bound = 0;
  fd_ = BindLoopback(port, bound);
}

DeadPort::~DeadPort() {
  if (fd_ >= 0) {
    close(fd_);
  }
}

std::string DeadPort::BaseUrl() const {
  return "http://127.0.0.1:" + std::to_string(port_);
}

ProcessEnd RunProcess(const fs::path& program, const std::vector<std::string>& args, const fs::path& folder,
                      const fs::path& out, const fs::path& err, std::chrono::seconds limit) {
  // argv points into `texts`, which must outlive the spawn; argv[0] is the program path and a null
  // pointer ends the list.
  std::vector<std::string> texts{program.string()};
  texts.insert(texts.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& text : texts) {
    argv.push_back(text.data());
  }
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    throw std::runtime_error("cannot start " + program.string());
  }
  ProcessEnd end;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  // waitpid with WNOHANG returns 0 while the child runs, so it is polled every 10 ms; past the
  // deadline it is killed with SIGKILL and reaped by a blocking wait, so status then reports the
  // signal.
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      end.timedOut = true;
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // After a normal exit, code is the exit status and signal 0; after a kill, code is -1 and signal
  // the terminating one, e.g. 9 on a timeout.
  end.exited = WIFEXITED(status);
  end.code = end.exited ? WEXITSTATUS(status) : -1;
  end.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return end;
}

std::map<std::string, std::string> TreeDigests(const fs::path& root) {
  std::map<std::string, std::string> digests;
  std::error_code error;
  // With the error_code overload, a missing root gives an empty map instead of throwing; keys
  // relative to root let two trees be compared directly.
  for (const auto& item : fs::recursive_directory_iterator(root, error)) {
    if (item.is_regular_file()) {
      digests[fs::relative(item.path(), root).string()] = Md5HexOfFile(item.path());
    }
  }
  return digests;
}

fs::path ExtractPublishedArchive(const DevService& service, int id, const fs::path& into) {
  const std::string name = std::to_string(id);
  const fs::path archive = service.DataDir() / "www" / "clients" / name / (name + ".zip");
  const fs::path tree = into / name;
  const std::string command = "7z x -y -bd '-o" + tree.string() + "' '" + archive.string() + "' > /dev/null";
  if (std::system(command.c_str()) != 0) {  // NOLINT(cert-env33-c): a fixed command line of the test's own
    throw std::runtime_error("7z could not extract " + archive.string());
  }
  return tree;
}

std::vector<std::string> FetchedVolumes(const std::vector<ReceivedRequest>& requests, int id) {
  std::vector<std::string> order;
  const std::string prefix = "/clients/" + std::to_string(id) + "/";
  for (const ReceivedRequest& request : requests) {
    // rfind at position 0 tests for the prefix; for id 12, a GET of /clients/12/12.z01 yields
    // 12.z01, and later fetches of the same volume keep its first position.
    if (request.method == "GET" && request.path.rfind(prefix, 0) == 0) {
      const std::string name = request.path.substr(prefix.size());
      if (std::find(order.begin(), order.end(), name) == order.end()) {
        order.push_back(name);
      }
    }
  }
  return order;
}

bool LibraryFileIsSound(const fs::path& file, std::vector<std::int32_t>& ids) {
  ids.clear();
  const LibraryFileContent content = ReadLibraryFile(file);
  // ids was cleared first, so it stays empty for an unsound file; any state other than Damaged or
  // NotOk counts as sound.
  if (content.state == LibraryFileContent::State::Damaged || content.state == LibraryFileContent::State::NotOk) {
    return false;
  }
  for (const auto& [id, folder] : content.entries) {
    ids.push_back(id);
  }
  return true;
}

}  // namespace orvanta::test
