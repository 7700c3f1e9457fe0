// A real install of game 12, run in a child process that is killed with SIGKILL
// at random moments of its download, merge, extraction and library save, then
// started again: the library file stays valid and truthful, no verified volume is
// fetched again, and the game ends up installed whole.

#include <gtest/gtest.h>
#include <signal.h>
#include <nlohmann/json.hpp>

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "reliability_support.h"
#include "service/md5.h"

namespace orvanta::test {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

constexpr int kKills = 20;
// Change it (or set ORVANTA_CRASH_SEED) to try other moments; the output names
// the seed of every run so that a failure can be replayed.
constexpr unsigned kDefaultSeed = 20240611;
constexpr std::array<const char*, 4> kVolumes{"12.z01", "12.z02", "12.z03", "12.zip"};

struct PhaseWindow {
  const char* phase;
  // The kill comes up to this long after the phase first shows.
  std::chrono::microseconds latest;
};
constexpr std::array<PhaseWindow, 4> kPhases{{
    {"download", std::chrono::microseconds(15000)},
    {"merge", std::chrono::microseconds(1500)},
    {"extract", std::chrono::microseconds(60000)},
    {"save", std::chrono::microseconds(1500)},
}};

unsigned Seed() {
  const char* given = std::getenv("ORVANTA_CRASH_SEED");  // NOLINT(concurrency-mt-unsafe): read before any thread
  return given != nullptr ? static_cast<unsigned>(std::stoul(given)) : kDefaultSeed;
}

// The games the library file lists, read with a strict JSON parser; fails the
// test when the file is not valid JSON of the library's shape.
std::vector<int> ListedGames(const fs::path& file) {
  std::vector<int> ids;
  if (!fs::exists(file)) {
    return ids;
  }
  Json root;
  try {
    root = Json::parse(ReadFile(file));
  } catch (const Json::parse_error& error) {
    ADD_FAILURE() << "mygamelist.json is not JSON: " << error.what();
    return ids;
  }
  EXPECT_EQ(root.value("msg", ""), "ok");
  const Json& list = root["list"];
  if (list.is_string()) {
    EXPECT_EQ(list, "");
    return ids;
  }
  EXPECT_TRUE(list.is_array());
  for (const Json& element : list) {
    EXPECT_TRUE(element.contains("path"));
    ids.push_back(std::stoi(element.at("id").get<std::string>()));
  }
  return ids;
}

std::string LastLineStartingWith(const std::string& text, const std::string& prefix) {
  std::istringstream lines(text);
  std::string found;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(prefix, 0) == 0) {
      found = line.substr(prefix.size());
    }
  }
  return found;
}

TEST(CrashLoop, KilledInstallsResumeWithoutRefetchingAndEndWhole) {
  const unsigned seed = Seed();
  std::cout << "crash loop seed: " << seed << " (replay with ORVANTA_CRASH_SEED=" << seed << ")" << std::endl;
  std::mt19937 random(seed);

  const fs::path driver = ORVANTA_CLIENT_DRIVER;
  DevService service({.clientBinary = driver});
  TempDir keys;
  setenv("XDG_CONFIG_HOME", keys.path().c_str(), 1);
  TempDir work;
  TempDir logs;
  TempDir expectedRoot;
  service.WriteServiceIni(work.path());
  const auto expected = TreeDigests(ExtractPublishedArchive(service, 12, expectedRoot.path()));
  std::map<std::string, std::string> digests;
  for (const char* volume : kVolumes) {
    digests[volume] = Md5HexOfFile(service.DataDir() / "www" / "clients" / "12" / volume);
  }
  const fs::path temporary = work / "Games" / "12~";
  const fs::path library = work / "mygamelist.json";

  std::map<std::string, int> killsByPhase;
  std::map<std::string, int> aimedByPhase;
  int runs = 0;
  int completions = 0;
  int refetches = 0;
  int kills = 0;
  const auto started = std::chrono::steady_clock::now();
  while (kills < kKills) {
    ASSERT_LT(runs, 10 * kKills) << "the kills never land";
    std::set<std::string> complete;
    for (const char* volume : kVolumes) {
      if (Md5HexOfFile(temporary / volume) == digests[volume]) {
        complete.insert(volume);
      }
    }
    // Download and merge kills only while some volume is still to be fetched.
    const std::size_t first = complete.size() < kVolumes.size() ? 0 : 2;
    const PhaseWindow& aim = kPhases[std::uniform_int_distribution<std::size_t>(first, kPhases.size() - 1)(random)];
    const auto delay =
        std::chrono::microseconds(std::uniform_int_distribution<std::int64_t>(0, aim.latest.count())(random));

    service.ClearRequests();
    const fs::path out = logs / ("run-" + std::to_string(runs) + ".out");
    const ProcessEnd end = RunProcess(driver, {"install", "12", aim.phase, std::to_string(delay.count())}, work.path(),
                                      out, logs / "run.err", std::chrono::seconds(180));
    ++runs;
    ASSERT_FALSE(end.timedOut) << "run " << runs << " hung";
    const bool killed = end.signal == SIGKILL;
    ASSERT_TRUE(killed || (end.exited && end.code == 0))
        << "run " << runs << " ended with code " << end.code << ", signal " << end.signal << ": "
        << ReadFile(logs / "run.err");

    for (const ReceivedRequest& request : service.Requests()) {
      const std::string name = request.path.substr(request.path.rfind('/') + 1);
      if (request.path.rfind("/clients/12/", 0) == 0 && complete.contains(name)) {
        ++refetches;
        ADD_FAILURE() << "run " << runs << " asked again for the verified volume " << name << " (" << request.method
                      << ")";
      }
    }

    // The library lists the game exactly when its install completed.
    const std::vector<int> listed = ListedGames(library);
    const bool installed = listed == std::vector<int>{12};
    EXPECT_TRUE(listed.empty() || installed) << "run " << runs;
    if (installed) {
      EXPECT_EQ(TreeDigests(work / "Games" / "12"), expected) << "run " << runs << " lists an incomplete game";
    }
    if (killed) {
      ++kills;
      ++aimedByPhase[aim.phase];
      ++killsByPhase[LastLineStartingWith(ReadFile(out), "killed-in ")];
    } else {
      EXPECT_TRUE(installed) << "run " << runs << " ended well but the library does not list the game";
    }
    if (installed) {
      // Start over, so that every kill meets an install under way.
      ++completions;
      fs::remove_all(work / "Games");
      fs::remove(library);
    }
  }

  // A last run without a kill finishes the install.
  const ProcessEnd last = RunProcess(driver, {"install", "12"}, work.path(), logs / "last.out", logs / "last.err",
                                     std::chrono::seconds(180));
  EXPECT_TRUE(last.exited && last.code == 0) << ReadFile(logs / "last.err");
  EXPECT_EQ(ListedGames(library), std::vector<int>{12});
  EXPECT_EQ(TreeDigests(work / "Games" / "12"), expected);
  EXPECT_FALSE(fs::exists(temporary));

  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started).count();
  std::ostringstream figures;
  figures << "crash loop: seed " << seed << ", " << kills << " kills in " << runs << " runs, " << completions
          << " installs completed between kills, " << refetches << " verified volumes fetched again, " << seconds
          << " s\n  kills by the phase the process was in:";
  for (const auto& [phase, count] : killsByPhase) {
    figures << ' ' << (phase.empty() ? "?" : phase) << '=' << count;
  }
  figures << "\n  kills by the phase aimed at:";
  for (const auto& [phase, count] : aimedByPhase) {
    figures << ' ' << phase << '=' << count;
  }
  std::cout << figures.str() << std::endl;
  unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace orvanta::test
