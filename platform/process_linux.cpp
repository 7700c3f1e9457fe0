/*
 * Both start functions go through Spawn, which builds a null-terminated argv from owned copies and
 * starts the program with posix_spawn or posix_spawnp. On success it hands the child's id to a
 * detached thread that waits for it.
 */
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "platform/process.h"

extern char** environ;  // NOLINT(readability-redundant-declaration)

namespace orvanta {
namespace {

// Waits once for the child to exit, retrying only when a signal interrupts waitpid; the exit
// status is discarded.
void ReapInBackground(pid_t child) {
  std::thread([child] {
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

enum class Lookup { ExactPath, SearchPath };

bool Spawn(const std::string& program, const std::vector<std::string>& arguments, Lookup lookup) {
  std::vector<std::string> owned;
  owned.reserve(arguments.size() + 1);
  // The program becomes argv[0], so /usr/bin/x with {"a"} gives {"/usr/bin/x", "a", nullptr};
  // owned must outlive the spawn because argv points into it.
  owned.push_back(program);
  owned.insert(owned.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  argv.reserve(owned.size() + 1);
  for (std::string& argument : owned) {
    argv.push_back(argument.data());
  }
  argv.push_back(nullptr);

  pid_t child = 0;
  // Every descriptor the program opens carries O_CLOEXEC, so only the standard
  // three reach the child.
  const int error = lookup == Lookup::SearchPath
                        ? posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv.data(), environ)
                        : posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), environ);
  if (error != 0) {
    return false;
  }
  ReapInBackground(child);
  return true;
}

}  // namespace

bool StartProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments) {
  return Spawn(program.string(), arguments, Lookup::ExactPath);
}

bool StartProgramOnPath(const std::string& name, const std::vector<std::string>& arguments) {
  return Spawn(name, arguments, Lookup::SearchPath);
}

}  // namespace orvanta
