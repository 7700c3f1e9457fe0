/*
 * Runs the orvanta-devservice binary as a child process for tests and talks to it. The constructor
 * prepares a data folder: copied demo content, content generated by a script with a plugin, or a
 * given folder. It reads the folder's signing key, starts the server on port 0 with its standard
 * output piped back, and reads the first line to learn the address and port. Admin methods then
 * send HTTP requests to the /_admin routes on that port and parse the JSON answers. Stop, which
 * the destructor also calls, ends the process with SIGTERM and falls back to SIGKILL.
 */
#include "support/dev_service.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <stdexcept>
#include <thread>

#include "settings/service_settings.h"

// Passed to posix_spawn so the server inherits the test process's environment.
extern char** environ;

namespace orvanta::test {
namespace {

using Json = nlohmann::json;

// Limits the wait for the server's address line.
constexpr auto kStartTimeout = std::chrono::seconds(60);
// Applied twice in Stop: once after SIGTERM and again after SIGKILL.
constexpr auto kStopTimeout = std::chrono::seconds(30);
// Polling interval for both waitpid and poll.
constexpr auto kWaitStep = std::chrono::milliseconds(20);
constexpr time_t kAdminReadTimeoutSeconds = 60;

// 32 hex digits from random_device. source() % 16 keeps the low four bits of each draw.
std::string RandomKey() {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::random_device source;
  std::string key;
  for (int i = 0; i < 32; ++i) {
    key.push_back(kDigits[source() % 16]);
  }
  return key;
}

// The ini holds the base address, the manifest address built from it, and the signing key. The
// stream is checked once at the end, so any failed write throws.
void WriteIni(const std::filesystem::path& file, const std::string& baseUrl, const std::string& key) {
  std::ofstream out(file, std::ios::trunc);
  out << "[Service]\nServiceBaseUrl=" << baseUrl << "\nManifestUrl=" << baseUrl
      << "/Update/orvanta/UpdateInfo.json\nSignKey=" << key << "\n";
  if (!out) {
    throw std::runtime_error("cannot write " + file.string());
  }
}

// Starts arguments[0] with the arguments; its standard output goes to stdoutFd
// when that is not -1. Throws when the process cannot be started.
pid_t Spawn(const std::vector<std::string>& arguments, int stdoutFd) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // With -1 the child keeps the parent's standard output.
  if (stdoutFd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
  }
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  for (const std::string& argument : arguments) {
    // posix_spawn takes char* pointers, hence the const_cast. The pointers stay valid because
    // arguments outlives the call.
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  // posix_spawn needs the argument array to end with a null pointer.
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns an error number instead of setting errno, so only its result is checked.
  if (error != 0) {
    throw std::runtime_error("cannot start " + arguments[0]);
  }
  return pid;
}

// The exit code of a waited-for process: its own, or 128 + the ending signal.
int ExitCode(int status) {
  if (WIFEXITED(status)) {
    return WEXITSTATUS(status);
  }
  // Example: a process ended by SIGTERM (15) gives 143. Any other status gives -1.
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

// Waits for pid until the deadline; nothing if it is still running then.
std::optional<int> WaitFor(pid_t pid, std::chrono::steady_clock::duration timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    int status = 0;
    // With WNOHANG, waitpid returns 0 while the child still runs, so the loop can check the
    // deadline. A negative result, such as for a child already reaped, ends the wait with no code.
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      return ExitCode(status);
    }
    if (done < 0 || std::chrono::steady_clock::now() >= deadline) {
      return std::nullopt;
    }
    std::this_thread::sleep_for(kWaitStep);
  }
}

void Generate(const std::filesystem::path& folder, const std::filesystem::path& plugin) {
  // bash runs the script at ORVANTA_MAKE_DEMO_CONTENT. Passing -1 leaves its output on the test's
  // own stdout.
  const pid_t pid =
      Spawn({"/bin/bash", ORVANTA_MAKE_DEMO_CONTENT, "--out", folder.string(), "--plugin", plugin.string()}, -1);
  int status = 0;
  // Blocks with no time limit. A script that fails or is ended by a signal makes the constructor
  // throw.
  if (waitpid(pid, &status, 0) != pid || ExitCode(status) != 0) {
    throw std::runtime_error("tools/make-demo-content failed");
  }
}

// Reads the server's first line of standard output.
std::string ReadFirstLine(int fd) {
  std::string line;
  const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd wait{fd, POLLIN, 0};
    // poll waits at most one kWaitStep, so the deadline is checked again about every 20 ms even
    // while the server prints nothing.
    if (poll(&wait, 1, static_cast<int>(kWaitStep.count())) <= 0) {
      continue;
    }
    char c = 0;
    // Reads one byte at a time so nothing after the newline is consumed. End of file or an error
    // means the server closed its output before a full line, and the loop falls through to the
    // throw.
    if (read(fd, &c, 1) != 1) {
      break;
    }
    if (c == '\n') {
      // The line is returned without its newline.
      return line;
    }
    line.push_back(c);
  }
  throw std::runtime_error("orvanta-devservice did not print its address");
}

std::string FaultJson(const DevFault& fault) {
  Json value = {{"path", fault.path}, {"kind", fault.kind}, {"count", fault.count}};
  // number wins over text as param, so when both are set only number is sent.
  if (fault.number) {
    value["param"] = *fault.number;
  } else if (!fault.text.empty()) {
    value["param"] = fault.text;
  }
  if (!fault.method.empty()) {
    value["method"] = fault.method;
  }
  if (fault.rangeStart) {
    value["range_start"] = *fault.rangeStart;
  }
  return value.dump();
}

std::string PercentEncode(std::string_view text) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string encoded;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Unreserved characters pass unchanged and every other byte becomes %XX with capital hex
    // digits. For example + becomes %2B, and each byte of a multibyte UTF-8 character gets its own
    // escape.
    if (std::isalnum(byte) != 0 || c == '-' || c == '_' || c == '.' || c == '~') {
      encoded.push_back(c);
    } else {
      encoded.push_back('%');
      encoded.push_back(kDigits[byte >> 4U]);
      encoded.push_back(kDigits[byte & 0xfU]);
    }
  }
  return encoded;
}

Json ParseAnswer(const std::string& text) {
  // With exceptions off, parse returns a discarded value for bad text. That case, and any
  // non-object answer, is turned into a runtime_error carrying the text.
  Json value = Json::parse(text, nullptr, false);
  if (value.is_discarded() || !value.is_object()) {
    throw std::runtime_error("admin answer is not a JSON object: " + text);
  }
  return value;
}

}  // namespace

// A linear scan that returns the first match, so a repeated parameter yields its first value.
std::optional<std::string> ReceivedRequest::Param(std::string_view name) const {
  for (const auto& [key, value] : params) {
    if (key == name) {
      return value;
    }
  }
  return std::nullopt;
}

DevService::DevService() : DevService(Options{}) {}

DevService::DevService(const Options& options) {
  // ownDir_ keeps the temporary content alive as long as this object and removes it afterwards. A
  // given dataDir is used as it is and never removed.
  if (options.dataDir.empty()) {
    ownDir_ = std::make_unique<TempDir>();
    dataDir_ = ownDir_->path();
    if (options.plugin.empty()) {
      MakeDemoContent(dataDir_);
    } else {
      Generate(dataDir_, options.plugin);
    }
  } else {
    dataDir_ = options.dataDir;
  }
  // The settings are read before the server starts, so a data folder without a loadable settings
  // file throws the loader's problem text here.
  const ServiceSettingsResult settings = LoadServiceSettings(dataDir_ / kServiceSettingsFile);
  if (!settings.settings) {
    throw std::runtime_error(settings.problem);
  }
  signKey_ = settings.settings->SignKey;

  // Port 0 lets the system pick a free port, and --print-port makes the server report its address
  // on its first line of output.
  std::vector<std::string> arguments{
      ORVANTA_DEVSERVICE_BINARY, "--data", dataDir_.string(), "--port", "0", "--print-port"};
  if (!options.clientBinary.empty()) {
    arguments.insert(arguments.end(), {"--client-binary", options.clientBinary.string()});
  }
  if (options.tokenLifetimeSeconds > 0) {
    arguments.insert(arguments.end(), {"--token-lifetime", std::to_string(options.tokenLifetimeSeconds)});
  }
  int pipeFds[2];
  // O_CLOEXEC keeps the pipe out of other spawned children. adddup2 still installs the write end
  // as the server's stdout, because the dup2 copy does not keep that flag.
  if (pipe2(pipeFds, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  pid_ = Spawn(arguments, pipeFds[1]);
  // The parent's write end must be closed so that read sees end of file if the server exits
  // without printing.
  close(pipeFds[1]);
  try {
    baseUrl_ = ReadFirstLine(pipeFds[0]);
  } catch (...) {
    close(pipeFds[0]);
    // Stopping before rethrowing means a failed start does not leave the server running.
    Stop();
    throw;
  }
  close(pipeFds[0]);
  constexpr std::string_view kPrefix = "http://127.0.0.1:";
  if (baseUrl_.rfind(kPrefix, 0) != 0) {
    Stop();
    throw std::runtime_error("unexpected address line: " + baseUrl_);
  }
  port_ = std::stoi(baseUrl_.substr(kPrefix.size()));
}

DevService::~DevService() {
  // A nonzero code, including 143 if SIGTERM ends the server by default action, is recorded as a
  // test failure instead of being thrown from the destructor.
  const int code = Stop();
  if (code != 0) {
    ADD_FAILURE() << "orvanta-devservice ended with code " << code;
  }
}

void DevService::MakeDemoContent(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  // overwrite_existing lets the copy go into a folder that already holds files. The ini written
  // next names a fixed address; clients get the live address from WriteServiceIni instead.
  std::filesystem::copy(ORVANTA_DEMO_CONTENT_DIR, folder,
                        std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
  WriteIni(folder / kServiceSettingsFile, "http://127.0.0.1:8080", RandomKey());
}

std::string DevService::Url(std::string_view path) const {
  return baseUrl_ + std::string(path);
}

std::string DevService::ManifestUrl() const {
  return Url("/Update/orvanta/UpdateInfo.json");
}

void DevService::WriteServiceIni(const std::filesystem::path& folder) const {
  WriteIni(folder / kServiceSettingsFile, baseUrl_, signKey_);
}

int DevService::Stop() {
  // The cached code makes repeated calls return at once, including the destructor's call after an
  // explicit Stop.
  if (exitCode_) {
    return *exitCode_;
  }
  // pid_ stays -1 when Spawn threw, so there is no process to stop and 0 is returned.
  if (pid_ <= 0) {
    return 0;
  }
  kill(pid_, SIGTERM);
  std::optional<int> code = WaitFor(pid_, kStopTimeout);
  if (!code) {
    // SIGKILL is sent only when the server is still running after kStopTimeout. If the second wait
    // also fails, the code becomes -1.
    kill(pid_, SIGKILL);
    code = WaitFor(pid_, kStopTimeout);
  }
  exitCode_ = code.value_or(-1);
  return *exitCode_;
}

std::string DevService::AdminGet(const std::string& path) const {
  httplib::Client client("127.0.0.1", port_);
  client.set_read_timeout(kAdminReadTimeoutSeconds);
  const httplib::Result result = client.Get(path);
  // No answer at all, or any status other than 200, throws with either the answer body or the
  // transport error text.
  if (!result || result->status != 200) {
    throw std::runtime_error("admin call " + path +
                             " failed: " + (result ? result->body : httplib::to_string(result.error())));
  }
  return result->body;
}

std::string DevService::AdminPost(const std::string& path, const std::string& body) const {
  httplib::Client client("127.0.0.1", port_);
  client.set_read_timeout(kAdminReadTimeoutSeconds);
  const httplib::Result result = client.Post(path, body, "application/json");
  // Same rule as AdminGet: anything but a 200 answer throws, so callers that ignore the body still
  // fail loudly on a refused call.
  if (!result || result->status != 200) {
    throw std::runtime_error("admin call " + path +
                             " failed: " + (result ? result->body : httplib::to_string(result.error())));
  }
  return result->body;
}

void DevService::SetFault(const DevFault& fault) {
  AdminPost("/_admin/fault", FaultJson(fault));
}

void DevService::Reset() {
  AdminPost("/_admin/reset", "{}");
}

PublishedBuild DevService::Publish(const std::filesystem::path& file, const std::string& md5, const std::string& name) {
  Json request = {{"path", file.string()}};
  // An empty md5 leaves the digest to the server. A given md5 is sent as it is, which lets a test
  // publish a digest that does not match the file.
  if (!md5.empty()) {
    request["md5"] = md5;
  }
  if (!name.empty()) {
    request["name"] = name;
  }
  const Json answer = ParseAnswer(AdminPost("/_admin/publish", request.dump()));
  // at throws when the answer lacks either member.
  return {answer.at("self_update_md5").get<std::string>(), answer.at("self_update_url").get<std::string>()};
}

std::vector<UsageCount> DevService::Statistics() {
  const Json answer = ParseAnswer(AdminGet("/_admin/statistics"));
  std::vector<UsageCount> counts;
  // Each entry of games becomes one UsageCount. at throws on a missing member, and get throws on a
  // wrong type.
  for (const Json& game : answer.at("games")) {
    counts.push_back({game.at("game").get<int>(), game.at("installs").get<std::int64_t>(),
                      game.at("uninstalls").get<std::int64_t>()});
  }
  return counts;
}

std::vector<ReceivedRequest> DevService::Requests() {
  const Json answer = ParseAnswer(AdminGet("/_admin/requests"));
  std::vector<ReceivedRequest> requests;
  for (const Json& entry : answer.at("requests")) {
    ReceivedRequest request;
    request.method = entry.at("method").get<std::string>();
    request.path = entry.at("path").get<std::string>();
    request.query = entry.at("query").get<std::string>();
    request.body = entry.at("body").get<std::string>();
    // params arrives as an array of two-element arrays and is kept in the server's order, which
    // Param relies on.
    for (const Json& pair : entry.at("params")) {
      request.params.emplace_back(pair.at(0).get<std::string>(), pair.at(1).get<std::string>());
    }
    request.range = entry.at("range").get<std::string>();
    request.fault = entry.at("fault").get<std::string>();
    request.httpStatus = entry.at("http_status").get<int>();
    requests.push_back(std::move(request));
  }
  return requests;
}

void DevService::ClearRequests() {
  AdminPost("/_admin/requests/clear", "{}");
}

void DevService::SetTokenLifetime(std::chrono::seconds lifetime) {
  // The three token calls share one route and differ only in the member sent.
  AdminPost("/_admin/tokens", Json{{"lifetime", lifetime.count()}}.dump());
}

void DevService::ExpireTokens() {
  AdminPost("/_admin/tokens", Json{{"expire", true}}.dump());
}

void DevService::ExpireRefreshTokens() {
  AdminPost("/_admin/tokens", Json{{"expire_refresh", true}}.dump());
}

std::vector<int> DevService::GameList(std::string_view account) {
  // Percent-encoding lets names containing + or text outside ASCII, such as kUnicodeAccount, reach
  // the server unchanged in the query string.
  return ParseAnswer(AdminGet("/_admin/game-list?account=" + PercentEncode(account)))
      .at("game_list")
      .get<std::vector<int>>();
}

}  // namespace orvanta::test
