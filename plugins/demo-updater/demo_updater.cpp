// The demo game's updater plug-in, "UpdateGame.so" in the demo game's folder.
//
// GetGameID reads the game's id from "GameId.txt" (decimal text) in the folder.
// Start reports a few status texts and progress from 0 to 200 and then starts
// the demo game's program: "game.sh" in the folder, or else the first "*.sh"
// in its "bin" folder. Files in the game folder change what Start does:
//   "demo-message.txt"  its content is shown to the player (onMessage);
//   "demo-replace"      asks for replacement by "UpdateGame.new.so" in the
//                       folder when that file exists, instead of starting the
//                       game (the new copy starts it);
//   "demo-thread"       the callbacks are called from a thread of the plug-in;
//   "demo-fail"         Start gives up after its first report, with the
//                       status text "Update failed".
//
// Built with ORVANTA_DEMO_TEST_HOOKS (a test build only), Start also appends its
// arguments to "start-arguments.txt", and:
//   "demo-replace-always"  always asks for replacement by "UpdateGame.new.so",
//                          whether it exists or not;
//   "demo-replace-self"    asks for replacement by its own file;
//   "demo-replace-empty"   calls onReplace with the empty path.
// With ORVANTA_DEMO_LATE_CALLS as well, "demo-late" makes a thread that calls
// every callback once more after Start has returned and then writes "late-done"
// (that build is linked so that it is never unloaded).

#include <fcntl.h>
#include <orvanta/update_game.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

extern char** environ;  // NOLINT(readability-redundant-declaration)

namespace {

// The plug-in keeps its descriptors out of programs the client starts.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) {
      close(fd_);
    }
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  [[nodiscard]] int Get() const { return fd_; }

 private:
  int fd_;
};

bool Exists(const std::string& path) {
  return access(path.c_str(), F_OK) == 0;
}

// A small file's content; empty when it cannot be read.
std::string ReadSmallFile(const std::string& path) {
  const Descriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  std::string content;
  if (file.Get() < 0) {
    return content;
  }
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(file.Get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0 || content.size() > (1U << 16U)) {
      break;
    }
    content.append(buffer, static_cast<std::size_t>(got));
  }
  return content;
}

void Pause(int milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

struct Callbacks {
  OrvantaTextCallback message;
  OrvantaTextCallback status;
  OrvantaProgressCallback progress;
  OrvantaTextCallback replace;

  void Message(const std::string& text) const { Call(message, text); }
  void Status(const std::string& text) const { Call(status, text); }
  void Replace(const std::string& path) const { Call(replace, path); }
  void Progress(std::int32_t value) const {
    if (progress.function != nullptr) {
      progress.function(progress.context, value);
    }
  }

 private:
  static void Call(const OrvantaTextCallback& callback, const std::string& text) {
    if (callback.function != nullptr) {
      callback.function(callback.context, text.c_str());
    }
  }
};

// The demo game's program, relative to the game folder: "game.sh", or else the
// first "*.sh" by name in "bin". Empty when there is none.
std::string FindGameProgram(const std::string& folder) {
  if (Exists(folder + "/game.sh")) {
    return "./game.sh";
  }
  std::string first;
  std::error_code error;
  for (std::filesystem::directory_iterator entry(folder + "/bin", error), end; !error && entry != end;
       entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    const bool script = name.size() > 3 && name.compare(name.size() - 3, 3, ".sh") == 0;
    if (script && (first.empty() || name < first)) {
      first = name;
    }
  }
  return first.empty() ? first : "./bin/" + first;
}

// Starts the demo game in its own session, so that it is neither the client's
// child nor tied to the client's terminal: setsid forks it off and returns at
// once. The script runs through /bin/sh, as archives do not keep the execute
// bit, and inside the game folder, so relative names mean the game's files.
bool StartDemoGame(const std::string& folder) {
  const std::string program = FindGameProgram(folder);
  if (program.empty()) {
    return false;
  }
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) {
    return false;
  }
  bool started = false;
  if (posix_spawn_file_actions_addchdir_np(&actions, folder.c_str()) == 0) {
    std::vector<std::string> words{"setsid", "--fork", "--", "/bin/sh", program};
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& word : words) {
      argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawn(&child, "/usr/bin/setsid", &actions, nullptr, argv.data(), environ) == 0) {
      int status = 0;
      while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
      }
      started = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
  }
  posix_spawn_file_actions_destroy(&actions);
  return started;
}

#ifdef ORVANTA_DEMO_TEST_HOOKS
void RecordArguments(const std::string& folder, std::int32_t first, std::int32_t second, std::int32_t language,
                     const char* token) {
  const Descriptor file(
      open((folder + "/start-arguments.txt").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
  const std::string line = std::to_string(first) + " " + std::to_string(second) + " " + std::to_string(language) +
                           " [" + folder + "] [" + (token != nullptr ? token : "") + "]\n";
  if (file.Get() >= 0) {
    [[maybe_unused]] const ssize_t written = write(file.Get(), line.data(), line.size());
  }
}
#endif

#ifdef ORVANTA_DEMO_LATE_CALLS
void CallAfterReturn(const Callbacks& callbacks, const std::string& folder) {
  std::thread([callbacks, folder] {
    Pause(300);
    callbacks.Status("late");
    callbacks.Progress(7);
    callbacks.Message("late");
    callbacks.Replace(folder + "/UpdateGame.new.so");
    const Descriptor done(open((folder + "/late-done").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
  }).detach();
}
#endif

// The update itself. Returns whether the game should be started now.
bool Update(const Callbacks& callbacks, const std::string& folder) {
  callbacks.Status("Checking game files");
  callbacks.Progress(0);
  if (Exists(folder + "/demo-fail")) {
    callbacks.Status("Update failed");
    return false;
  }
  if (Exists(folder + "/demo-message.txt")) {
    callbacks.Message(ReadSmallFile(folder + "/demo-message.txt"));
  }
  Pause(60);
  callbacks.Progress(50);
  callbacks.Status("Updating game files");
  Pause(60);
  callbacks.Progress(100);
  Pause(60);
  callbacks.Progress(150);
  const std::string newCopy = folder + "/UpdateGame.new.so";
#ifdef ORVANTA_DEMO_TEST_HOOKS
  if (Exists(folder + "/demo-replace-always")) {
    callbacks.Replace(newCopy);
    return false;
  }
  if (Exists(folder + "/demo-replace-self")) {
    callbacks.Replace(folder + "/UpdateGame.so");
    return false;
  }
  if (Exists(folder + "/demo-replace-empty")) {
    callbacks.Replace("");
  }
#endif
  if (Exists(folder + "/demo-replace") && Exists(newCopy)) {
    callbacks.Status("Updating the updater");
    callbacks.Replace(newCopy);
    return false;
  }
  callbacks.Status("Starting game");
  callbacks.Progress(ORVANTA_PROGRESS_COMPLETE);
  return true;
}

std::int32_t ReadGameId(const std::string& folder) {
  const std::string text = ReadSmallFile(folder + "/GameId.txt");
  char* end = nullptr;
  errno = 0;
  const long id = std::strtol(text.c_str(), &end, 10);
  if (end == text.c_str() || errno != 0 || id < INT32_MIN || id > INT32_MAX) {
    return 0;
  }
  return static_cast<std::int32_t>(id);
}

void Run(const Callbacks& callbacks, const std::string& folder) {
  bool startGame = false;
  if (Exists(folder + "/demo-thread")) {
    // Every callback from a thread of our own, joined before Start returns.
    std::thread updater([&] { startGame = Update(callbacks, folder); });
    updater.join();
  } else {
    startGame = Update(callbacks, folder);
  }
  if (startGame && !StartDemoGame(folder)) {
    callbacks.Status("The game could not be started");
  }
#ifdef ORVANTA_DEMO_LATE_CALLS
  if (Exists(folder + "/demo-late")) {
    CallAfterReturn(callbacks, folder);
  }
#endif
}

}  // namespace

// No exception may cross into the client.

ORVANTA_UPDATE_GAME_EXPORT std::int32_t GetGameID(const char* folder) {
  try {
    return folder != nullptr ? ReadGameId(folder) : 0;
  } catch (...) {
    return 0;
  }
}

ORVANTA_UPDATE_GAME_EXPORT std::int32_t Start(std::int32_t first, std::int32_t second, std::int32_t language,
                                              const char* folder, OrvantaTextCallback onMessage,
                                              OrvantaTextCallback onStatusText, OrvantaProgressCallback onProgress,
                                              OrvantaTextCallback onReplace, const char* token) {
  try {
    const std::string game(folder != nullptr ? folder : "");
#ifdef ORVANTA_DEMO_TEST_HOOKS
    RecordArguments(game, first, second, language, token);
#else
    static_cast<void>(first);
    static_cast<void>(second);
    static_cast<void>(language);
    static_cast<void>(token);
#endif
    Run(Callbacks{onMessage, onStatusText, onProgress, onReplace}, game);
    return 0;
  } catch (...) {
    return 1;
  }
}
