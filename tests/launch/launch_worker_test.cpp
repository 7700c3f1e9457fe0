/*
 * Tests LaunchWorker with real plug-in libraries copied into a temporary game folder as
 * UpdateGame.so. Empty flag files in that folder choose what the test builds do, and some builds
 * write one line per Start call to start-arguments.txt. SamplingPage passes every page call on to
 * PageRecorder. At each RefreshGameStatus it also reads the game's state through the Dialog's
 * queries and notes the thread, so tests can check the order of states and which thread reported
 * them. The fixture sets up one catalogue game that is installed in a folder with GameId.txt and
 * game.sh.
 */
#include "launch/launch_worker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/page_recorder.h"
#include "support/temp_dir.h"

namespace orvanta {
namespace {

namespace fs = std::filesystem;

// Matches the "12" that SetUp writes to GameId.txt. The NamesAnotherGame case overwrites that file
// with 99 so the two differ.
constexpr std::int32_t kGame = 12;

// Stands in for the main page: at every RefreshGameStatus it reads the game's
// state through the queries the page polls, and notes the calling thread.
class SamplingPage : public test::PageRecorder {
 public:
  struct Sample {
    std::int32_t doWhat;
    std::int32_t pross;
    std::string msg;
    std::thread::id thread;
  };

  // The lock is needed because refreshes can arrive from a plug-in's own thread. dialog_ is atomic
  // so it can be read here without the lock. Nothing is sampled until Watch sets it.
  std::optional<ScriptValue> CallPage(std::string_view name, std::vector<ScriptValue> arguments) override {
    if (const Dialog* dialog = dialog_.load(); name == "RefreshGameStatus" && dialog != nullptr) {
      const std::scoped_lock guard(lock_);
      samples_.push_back({dialog->GetDoWhat(kGame), dialog->GetStartPross(kGame), dialog->GetStartMsg(kGame),
                          std::this_thread::get_id()});
    }
    return PageRecorder::CallPage(name, std::move(arguments));
  }

  void Watch(const Dialog& dialog) { dialog_ = &dialog; }
  // Returns a copy taken under the lock, so a caller can go through it while refreshes are still
  // arriving.
  [[nodiscard]] std::vector<Sample> Samples() const {
    const std::scoped_lock guard(lock_);
    return samples_;
  }

 private:
  std::atomic<const Dialog*> dialog_{nullptr};
  mutable std::mutex lock_;
  std::vector<Sample> samples_;
};

// Polls every 10 ms, up to 2000 times (about 20 s), because the game's mark can appear after
// LaunchWorker has returned.
bool WaitForFile(const fs::path& file) {
  for (int i = 0; i < 2000 && !fs::exists(file); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return fs::exists(file);
}

// A missing file gives an empty list, so "Start was never called" reads as no lines.
std::vector<std::string> Lines(const fs::path& file) {
  std::vector<std::string> lines;
  if (!fs::exists(file)) {
    return lines;
  }
  std::istringstream text(test::ReadFile(file));
  for (std::string line; std::getline(text, line);) {
    lines.push_back(line);
  }
  return lines;
}

class LaunchWorkerTest : public ::testing::Test {
 public:
  // The language (2) and token set here are what Start receives, as in "1 1 2 [folder] [token]".
  // The folder name contains a space.
  void SetUp() override {
    CatalogueRecord record;
    record.Id = kGame;
    record.Name = "Twelve";
    dialog_.InsertGame(std::move(record));
    dialog_.LanguageId = 2;
    dialog_.Token.Set("token-1.2");
    fs::create_directory(game_);
    dialog_.AddToLocalLibrary(kGame, game_.string());
    test::WriteFile(game_ / "GameId.txt", "12\n");
    // Runs in the game folder, so its mark lands there.
    test::WriteFile(game_ / "game.sh", "echo started > game-started\n");
    // Watch comes after the dialog is set up, so every sample sees the installed game.
    page_.Watch(dialog_);
  }

  // Overwriting lets a test install a second plug-in over the first, or place a replacement beside
  // it under another name.
  void Install(const fs::path& plugin, const std::string& name = "UpdateGame.so") {
    fs::copy_file(plugin, game_ / name, fs::copy_options::overwrite_existing);
  }
  void Flag(const std::string& name) { test::WriteFile(game_ / name, ""); }
  // Dereferences without a null check; SetUp always inserts kGame.
  GameEntry& Entry() const { return *dialog_.FindGame(kGame); }
  // One line per Start call of the test builds.
  std::vector<std::string> StartCalls() { return Lines(game_ / "start-arguments.txt"); }
  // Returns the arguments of the first event with that name, or an empty list if there was none.
  std::vector<ScriptValue> ArgumentsOf(const std::string& call) {
    for (const auto& event : page_.Events()) {
      if (event.name == call) {
        return event.arguments;
      }
    }
    return {};
  }

  // Every refresh but the last saw the game launching; the last saw it idle.
  void ExpectLaunchingUntilTheEnd() const {
    const auto samples = page_.Samples();
    ASSERT_FALSE(samples.empty());
    for (std::size_t i = 0; i + 1 < samples.size(); ++i) {
      EXPECT_EQ(samples[i].doWhat, kLaunching) << "refresh " << i;
    }
    EXPECT_EQ(samples.back().doWhat, kIdle);
    EXPECT_EQ(Entry().DoWhat, kIdle);
  }

  // Members are built in declaration order. game_ needs dir_ and dialog_ needs page_, so this
  // order must be kept.
  test::TempDir dir_;
  const fs::path game_ = dir_ / "game 12";
  SamplingPage page_;
  Dialog dialog_{
      page_, {"http://127.0.0.1:9", "http://127.0.0.1:9/m", "0123456789abcdef0123456789abcdef"}, dir_.path()};
};

TEST_F(LaunchWorkerTest, ReportsTextsAndProgressWhileLaunchingThenStartsTheGame) {
  Install(ORVANTA_DEMO_UPDATER);
  // The message must reach Msg2 unchanged, as Utf8Text.
  test::WriteFile(game_ / "demo-message.txt", "Wartung um 20:00 \xE2\x80\x93 bitte sp\xC3\xA4ter");

  LaunchWorker(dialog_, kGame);

  ExpectLaunchingUntilTheEnd();
  std::vector<std::int32_t> progress;
  for (const auto& sample : page_.Samples()) {
    progress.push_back(sample.pross);
  }
  // Launch progress never goes back: it starts at 0 and ends at 200.
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_EQ(progress.front(), 0);
  EXPECT_EQ(Entry().StartPross, 200);
  EXPECT_EQ(Entry().StartMsg.Get(), "Starting game");
  EXPECT_EQ(ArgumentsOf("Msg2"),
            (std::vector<ScriptValue>{Utf8Text{"Wartung um 20:00 \xE2\x80\x93 bitte sp\xC3\xA4ter"},
                                      SystemText{"remind"}, std::int32_t{2}}));
  // A successful launch shows no Msg popup.
  EXPECT_EQ(page_.Count("Msg"), 0);
  EXPECT_TRUE(WaitForFile(game_ / "game-started"));
}

// With demo-thread the plug-in reports from its own thread. The first sample comes from that
// thread, while the final idle refresh runs on the thread that called LaunchWorker.
TEST_F(LaunchWorkerTest, CallbacksFromThePluginsOwnThreadReachTheEntryAndPage) {
  Install(ORVANTA_DEMO_UPDATER);
  Flag("demo-thread");

  LaunchWorker(dialog_, kGame);

  ExpectLaunchingUntilTheEnd();
  const auto samples = page_.Samples();
  ASSERT_GE(samples.size(), 3U);
  EXPECT_NE(samples.front().thread, std::this_thread::get_id());
  EXPECT_EQ(samples.back().thread, std::this_thread::get_id());
  EXPECT_EQ(Entry().StartPross, 200);
  EXPECT_EQ(Entry().StartMsg.Get(), "Starting game");
  EXPECT_TRUE(WaitForFile(game_ / "game-started"));
}

// Between the two runs the log is removed, so the second check sees only the second call. An empty
// token arrives as empty brackets.
TEST_F(LaunchWorkerTest, StartGetsTheStoredFolderTokenAndLanguage) {
  Install(ORVANTA_TEST_UPDATER);
  LaunchWorker(dialog_, kGame);
  EXPECT_EQ(StartCalls(), std::vector<std::string>{"1 1 2 [" + game_.string() + "] [token-1.2]"});

  dialog_.Token.Set("");
  fs::remove(game_ / "start-arguments.txt");
  LaunchWorker(dialog_, kGame);
  EXPECT_EQ(StartCalls(), std::vector<std::string>{"1 1 2 [" + game_.string() + "] []"});
}

// After the failure, waiting 200 ms gives a wrongly started game time to leave its mark, so a
// missing mark means nothing was started.
TEST_F(LaunchWorkerTest, APluginFailingEarlyStillEndsTheLaunch) {
  Install(ORVANTA_DEMO_UPDATER);
  Flag("demo-fail");
  LaunchWorker(dialog_, kGame);
  ExpectLaunchingUntilTheEnd();
  EXPECT_EQ(Entry().StartMsg.Get(), "Update failed");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(fs::exists(game_ / "game-started"));
}

// arrange receives the fixture, the game folder and the dialog, so a case can install a plug-in,
// edit files or change the library.
struct UnfitCase {
  const char* name;
  std::function<void(LaunchWorkerTest&, const fs::path&, Dialog&)> arrange;
  // Whether the game went through the failure ending (refresh, idle) rather
  // than ending before anything changed.
  bool refreshes;

  // PrintTo makes gtest print the case name rather than raw bytes.
  friend void PrintTo(const UnfitCase& unfit, std::ostream* out) { *out << unfit.name; }
};

class UnfitPluginTest : public LaunchWorkerTest, public ::testing::WithParamInterface<UnfitCase> {};

// The page sees only Msg with FailedLoad, followed by one RefreshGameStatus when the case goes
// through the failure ending, and Start is never called.
TEST_P(UnfitPluginTest, ShowsFailedLoadAndLeavesTheGameIdle) {
  GetParam().arrange(*this, game_, dialog_);

  LaunchWorker(dialog_, kGame);

  std::vector<std::string> expected{"Msg"};
  if (GetParam().refreshes) {
    expected.emplace_back("RefreshGameStatus");
  }
  EXPECT_EQ(page_.Names(), expected);
  EXPECT_EQ(ArgumentsOf("Msg"),
            (std::vector<ScriptValue>{SystemText{"FailedLoad"}, SystemText{"remind"}, std::int32_t{2}}));
  EXPECT_EQ(Entry().DoWhat, kIdle);
  EXPECT_TRUE(StartCalls().empty());
}

// The first three cases fail before any state changes, so there is no refresh. The wrong game id
// and the missing Start export are only found after loading, so those cases refresh.
INSTANTIATE_TEST_SUITE_P(Cases, UnfitPluginTest,
                         ::testing::Values(UnfitCase{"NoPluginFile", [](LaunchWorkerTest&, const fs::path&, Dialog&) {},
                                                     false},
                                           UnfitCase{"NotALibrary",
                                                     [](LaunchWorkerTest&, const fs::path& game, Dialog&) {
                                                       test::WriteFile(game / "UpdateGame.so", "#!/bin/sh\n");
                                                     },
                                                     false},
                                           UnfitCase{"GameNotInstalled",
                                                     [](LaunchWorkerTest& fixture, const fs::path&, Dialog& dialog) {
                                                       fixture.Install(ORVANTA_TEST_UPDATER);
                                                       dialog.RemoveFromLocalLibrary(kGame);
                                                     },
                                                     false},
                                           UnfitCase{"NamesAnotherGame",
                                                     [](LaunchWorkerTest& fixture, const fs::path& game, Dialog&) {
                                                       fixture.Install(ORVANTA_TEST_UPDATER);
                                                       test::WriteFile(game / "GameId.txt", "99");
                                                     },
                                                     true},
                                           UnfitCase{"HasNoStartExport",
                                                     [](LaunchWorkerTest& fixture, const fs::path&, Dialog&) {
                                                       fixture.Install(ORVANTA_STUB_NO_START);
                                                     },
                                                     true}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// demo-replace asks for UpdateGame.new.so to take the place of the running plug-in. The new file
// is moved over the old one and the launch starts again with it.
TEST_F(LaunchWorkerTest, AReplacementSwapsThePluginAndStartsOverWithTheNewOne) {
  Install(ORVANTA_DEMO_UPDATER);
  Install(ORVANTA_TEST_UPDATER, "UpdateGame.new.so");
  Flag("demo-replace");

  LaunchWorker(dialog_, kGame);

  EXPECT_EQ(test::ReadFile(game_ / "UpdateGame.so"), test::ReadFile(ORVANTA_TEST_UPDATER));
  EXPECT_FALSE(fs::exists(game_ / "UpdateGame.new.so"));
  // Only the new plug-in records its Start calls: it ran once.
  EXPECT_EQ(StartCalls().size(), 1U);
  ExpectLaunchingUntilTheEnd();
  // The old plug-in's last text was cleared before the new one reported.
  const auto samples = page_.Samples();
  // The sample right after the old plug-in's last text must have an empty message.
  const auto replacing = std::find_if(samples.begin(), samples.end(),
                                      [](const auto& sample) { return sample.msg == "Updating the updater"; });
  ASSERT_NE(replacing, samples.end());
  ASSERT_NE(replacing + 1, samples.end());
  EXPECT_EQ(std::next(replacing)->msg, "");
  EXPECT_EQ(Entry().StartMsg.Get(), "Starting game");
  EXPECT_EQ(page_.Count("Msg"), 0);
  EXPECT_TRUE(WaitForFile(game_ / "game-started"));
}

// The replacement names game -5, so the id check after loading fails with one Msg, and its Start,
// which would send Msg2, never runs.
TEST_F(LaunchWorkerTest, TheNewPluginIsCheckedAgainAfterAReplacement) {
  Install(ORVANTA_DEMO_UPDATER);
  Install(ORVANTA_STUB_OTHER_GAME, "UpdateGame.new.so");
  Flag("demo-replace");

  LaunchWorker(dialog_, kGame);

  EXPECT_EQ(test::ReadFile(game_ / "UpdateGame.so"), test::ReadFile(ORVANTA_STUB_OTHER_GAME));
  EXPECT_EQ(page_.Count("Msg"), 1);
  EXPECT_EQ(page_.Count("Msg2"), 0);  // the other game's Start never ran
  ExpectLaunchingUntilTheEnd();
}

// When the replacement does not load, the launch ends and the game is no longer locked.
TEST_F(LaunchWorkerTest, AReplacementThatDoesNotLoadEndsTheLaunch) {
  Install(ORVANTA_DEMO_UPDATER);
  test::WriteFile(game_ / "UpdateGame.new.so", "not a library");
  Flag("demo-replace");

  LaunchWorker(dialog_, kGame);

  EXPECT_EQ(page_.Count("Msg"), 1);
  ExpectLaunchingUntilTheEnd();
  EXPECT_FALSE(dialog_.GameIsLock(kGame));
}

// startCalls is how many Start lines the new plug-in must have logged for this flag.
struct ReplacementRequest {
  const char* flag;
  std::size_t startCalls;

  friend void PrintTo(const ReplacementRequest& request, std::ostream* out) { *out << request.flag; }
};

class ReplacementRequestTest : public LaunchWorkerTest, public ::testing::WithParamInterface<ReplacementRequest> {};

// A plug-in asking on every start is replaced a bounded number of times; one
// naming its own file keeps it; an empty path asks for nothing.
TEST_P(ReplacementRequestTest, EndsNormallyAfterAtMostTheBound) {
  // The same plug-in sits in both places, so each run after a replacement logs Start again.
  Install(ORVANTA_TEST_UPDATER);
  Install(ORVANTA_TEST_UPDATER, "UpdateGame.new.so");
  Flag(GetParam().flag);

  LaunchWorker(dialog_, kGame);

  EXPECT_EQ(StartCalls().size(), GetParam().startCalls);
  EXPECT_TRUE(fs::exists(game_ / "UpdateGame.so"));
  EXPECT_EQ(page_.Count("Msg"), 0);
  ExpectLaunchingUntilTheEnd();
}

// A plug-in that asks for replacement on every start, or names its own file, runs once plus
// kMaxPluginReplacements times. An empty path asks for no replacement.
INSTANTIATE_TEST_SUITE_P(Cases, ReplacementRequestTest,
                         ::testing::Values(ReplacementRequest{"demo-replace-always", 1 + kMaxPluginReplacements},
                                           ReplacementRequest{"demo-replace-self", 1 + kMaxPluginReplacements},
                                           ReplacementRequest{"demo-replace-empty", 1}),
                         [](const auto& testInfo) {
                           // gtest names allow only letters, digits and underscores, so hyphens
                           // are removed.
                           std::string name = testInfo.param.flag;
                           name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                           return name;
                         });

// The plug-in keeps calling back after Start has returned. The page events and the entry's values
// must stay as they were when LaunchWorker returned.
TEST_F(LaunchWorkerTest, CallsAfterStartReturnedAreIgnored) {
  Install(ORVANTA_TEST_UPDATER_LATE);
  Flag("demo-late");

  LaunchWorker(dialog_, kGame);
  const std::size_t eventsAtTheEnd = page_.Events().size();

  // late-done marks the end of the plug-in's late calls, so the checks below come after all of
  // them.
  ASSERT_TRUE(WaitForFile(game_ / "late-done"));
  EXPECT_EQ(page_.Events().size(), eventsAtTheEnd);
  EXPECT_EQ(Entry().StartMsg.Get(), "Starting game");
  EXPECT_EQ(Entry().StartPross, 200);
  EXPECT_EQ(Entry().DoWhat, kIdle);
  EXPECT_EQ(StartCalls().size(), 1U);
}

}  // namespace
}  // namespace orvanta
