// Every service operation against every transport fault of the dev service:
// each must end in its failure path (or mend itself) within the bounded
// attempts, leave the game in a sensible state and damage no file. The cases
// run side by side, each with its own dev service, and the outcome is printed
// as a table.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "install/install_job.h"
#include "library/dialog.h"
#include "library/list_membership.h"
#include "platform/own_path.h"
#include "reliability_support.h"
#include "signin/login.h"
#include "signin/token_upkeep.h"
#include "startup/startup_worker.h"
#include "support/page_recorder.h"

namespace orvanta::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Seven operations, each with its spoiled path in FaultPath and its label in Name.
enum class Operation { Manifest, Catalogue, Login, ListAdd, ListRemove, UserCheck, VolumeDownload };
// Six transport faults. Run handles ServerDown itself, and SetFault hands the others to the dev
// service.
enum class Fault { ServerDown, Error500, CutMidAnswer, Stall, WrongLength, RangeIgnored };

// PrintMatrix reads the flat cells by index in this order, so it must match the operation-major
// order of kCases.
constexpr std::array kOperations{Operation::Manifest,      Operation::Catalogue,  Operation::Login,
                                 Operation::ListAdd,       Operation::ListRemove, Operation::UserCheck,
                                 Operation::VolumeDownload};
// The inner loop of PrintMatrix. Its order must match the order of faults within each operation's
// block of six in kCases.
constexpr std::array kFaults{Fault::ServerDown, Fault::Error500,    Fault::CutMidAnswer,
                             Fault::Stall,      Fault::WrongLength, Fault::RangeIgnored};

// Labels for the table headings and for the SCOPED_TRACE of each case.
const char* Name(Operation operation) {
  switch (operation) {
    case Operation::Manifest:
      return "manifest (start-up)";
    case Operation::Catalogue:
      return "catalogue (game/list)";
    case Operation::Login:
      return "login (User/login)";
    case Operation::ListAdd:
      return "list add (game/add)";
    case Operation::ListRemove:
      return "list remove (game/del)";
    case Operation::UserCheck:
      return "user/check (StartGame)";
    case Operation::VolumeDownload:
      return "volume download (12.z02)";
  }
  // Reached only for a value outside the enumerators.
  return "";
}

// Labels for the fault column of the table and for the trace.
const char* Name(Fault fault) {
  switch (fault) {
    case Fault::ServerDown:
      return "server down";
    case Fault::Error500:
      return "500 page";
    case Fault::CutMidAnswer:
      return "cut mid-answer";
    case Fault::Stall:
      return "stall";
    case Fault::WrongLength:
      return "wrong length";
    case Fault::RangeIgnored:
      return "Range ignored";
  }
  return "";
}

// The path whose answers the fault spoils.
std::string FaultPath(Operation operation) {
  switch (operation) {
    case Operation::Manifest:
      return "/Update/orvanta/UpdateInfo.json";
    case Operation::Catalogue:
      return "/game/list";
    case Operation::Login:
      return "/User/login";
    case Operation::ListAdd:
      return "/game/add";
    case Operation::ListRemove:
      return "/game/del";
    case Operation::UserCheck:
      return "/user/check";
    case Operation::VolumeDownload:
      return "/clients/12/12.z02";
  }
  return "";
}

// Far longer than the bounded attempts may take (three 10-second stall limits
// of HttpGet; a volume's 30-second stall limit and the retries of the others),
// only so that a hang fails the case instead of the whole run.
std::chrono::seconds Guard(Operation operation) {
  // The bound is checked only against the time of Act, not of Recover.
  return operation == Operation::VolumeDownload ? std::chrono::seconds(300) : std::chrono::seconds(150);
}

// One cell of the matrix. kCases holds 7 x 6 = 42 of them, one per pair.
struct Case {
  Operation operation;
  Fault fault;
  // The outcome the case must show, as the table prints it; "n/a" when the
  // fault cannot act on the operation.
  const char* expected;
};

// The outcomes: the design's failure path, or the product's own mending where
// it has one (a stalled segment is cut after its stall limit and fetched again).
constexpr std::array<Case, 42> kCases{{
    {Operation::Manifest, Fault::ServerDown, "UpdateFaild"},
    {Operation::Manifest, Fault::Error500, "UpdateFaild"},
    {Operation::Manifest, Fault::CutMidAnswer, "UpdateFaild"},
    {Operation::Manifest, Fault::Stall, "UpdateFaild"},
    {Operation::Manifest, Fault::WrongLength, "UpdateFaild"},
    {Operation::Manifest, Fault::RangeIgnored, "n/a"},
    {Operation::Catalogue, Fault::ServerDown, "UpdateFaild"},
    {Operation::Catalogue, Fault::Error500, "UpdateFaild"},
    {Operation::Catalogue, Fault::CutMidAnswer, "UpdateFaild"},
    {Operation::Catalogue, Fault::Stall, "UpdateFaild"},
    {Operation::Catalogue, Fault::WrongLength, "UpdateFaild"},
    {Operation::Catalogue, Fault::RangeIgnored, "n/a"},
    {Operation::Login, Fault::ServerDown, "loginerr0"},
    {Operation::Login, Fault::Error500, "loginerr0"},
    {Operation::Login, Fault::CutMidAnswer, "loginerr0"},
    {Operation::Login, Fault::Stall, "loginerr0"},
    {Operation::Login, Fault::WrongLength, "loginerr0"},
    {Operation::Login, Fault::RangeIgnored, "n/a"},
    {Operation::ListAdd, Fault::ServerDown, "OperationFailed"},
    {Operation::ListAdd, Fault::Error500, "OperationFailed"},
    {Operation::ListAdd, Fault::CutMidAnswer, "OperationFailed"},
    {Operation::ListAdd, Fault::Stall, "OperationFailed"},
    {Operation::ListAdd, Fault::WrongLength, "OperationFailed"},
    {Operation::ListAdd, Fault::RangeIgnored, "n/a"},
    {Operation::ListRemove, Fault::ServerDown, "OperationFailed"},
    {Operation::ListRemove, Fault::Error500, "OperationFailed"},
    {Operation::ListRemove, Fault::CutMidAnswer, "OperationFailed"},
    {Operation::ListRemove, Fault::Stall, "OperationFailed"},
    {Operation::ListRemove, Fault::WrongLength, "OperationFailed"},
    {Operation::ListRemove, Fault::RangeIgnored, "n/a"},
    {Operation::UserCheck, Fault::ServerDown, "not started, silent"},
    {Operation::UserCheck, Fault::Error500, "not started, silent"},
    {Operation::UserCheck, Fault::CutMidAnswer, "not started, silent"},
    {Operation::UserCheck, Fault::Stall, "not started, silent"},
    {Operation::UserCheck, Fault::WrongLength, "not started, silent"},
    {Operation::UserCheck, Fault::RangeIgnored, "n/a"},
    {Operation::VolumeDownload, Fault::ServerDown, "Installerr, no volume file"},
    {Operation::VolumeDownload, Fault::Error500, "Installerr; retry fetches 12.z02 only"},
    {Operation::VolumeDownload, Fault::CutMidAnswer, "Installerr; retry fetches 12.z02 only"},
    {Operation::VolumeDownload, Fault::Stall, "installed (stalled segments fetched again)"},
    {Operation::VolumeDownload, Fault::WrongLength, "Installerr; retry fetches 12.z02 only"},
    {Operation::VolumeDownload, Fault::RangeIgnored, "Installerr; retry fetches 12.z02 only"},
}};

// One case: its own working folder, dev service, pages and dialog.
class CaseRun {
 public:
  // Keeps a reference to the case, so the Case must outlive the run; the static kCases entries do.
  explicit CaseRun(const Case& c) : case_(c) {}

  // Runs in a fixed order: choose the URLs, build the dialog, prepare, inject the fault, clear the
  // page, act under a timer, then recover a spoiled volume. Returns the outcome text that the test
  // compares with the case's expected text.
  std::string Run() {
    const Operation op = case_.operation;
    ServiceSettings settings{service_.BaseUrl(), service_.ManifestUrl(), service_.SignKey()};
    std::optional<DeadPort> dead;
    // For these three operations the fault must act from the first request, so the dialog is given
    // a dead address before it is built.
    if (case_.fault == Fault::ServerDown &&
        (op == Operation::Manifest || op == Operation::Catalogue || op == Operation::Login)) {
      // The update server stays up for the catalogue: only the web service is gone.
      dead.emplace();
      // Manifest: only the manifest URL points at the dead port.
      if (op == Operation::Manifest) {
        settings.ManifestUrl = dead->BaseUrl() + "/Update/orvanta/UpdateInfo.json";
      } else {
        // Catalogue and login: the service base URL points at the dead port. The manifest still
        // comes from the live service, so start-up reaches the catalogue.
        settings.ServiceBaseUrl = dead->BaseUrl();
      }
    }
    page_.AnswerEnglishTexts();
    // Built after the settings are chosen, so that the dialog sees any dead address.
    dialog_ = std::make_unique<Dialog>(page_, settings, work_.path());
    if (!Prepare()) {
      // This text matches no expected outcome, so a failed preparation shows as a mismatch rather
      // than a crash.
      return "preparation failed";
    }
    // The other operations need the live service while they prepare (sign-in, catalogue), so it is
    // stopped only now and its port is taken over by a DeadPort.
    if (case_.fault == Fault::ServerDown && !dead) {
      // Held at once, so that no other case's service takes the port.
      const int port = service_.Port();
      service_.Stop();
      dead.emplace(port);
    } else {
      SetFault();
    }
    // Events from preparation would otherwise count in Act's checks, for example the LoadPage
    // counts and FirstText lookups.
    page_.Clear();
    // Only Act is timed. Recover's second install is kept out of the elapsed figure.
    const Clock::time_point start = Clock::now();
    std::string outcome = Act();
    elapsed_ = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start);
    EXPECT_LT(elapsed_, Guard(op)) << "the operation outlived its bounded attempts";
    // Only a failed volume download with a live service gets a retry. For example, Error500 yields
    // "Installerr" and then "; retry fetches 12.z02 only", while ServerDown keeps ", no volume
    // file" with no retry.
    if (op == Operation::VolumeDownload && outcome.rfind("Installerr", 0) == 0 && case_.fault != Fault::ServerDown) {
      outcome += Recover();
    }
    return outcome;
  }

  [[nodiscard]] std::chrono::seconds Elapsed() const { return elapsed_; }

 private:
  // Static because it runs in the initialiser of service_.
  static DevService::Options ServiceOptions() {
    // The manifest offers the running test program, so the start-up worker finds
    // itself current and goes on to the catalogue.
    return {.clientBinary = OwnExecutablePath()};
  }

  // The list changes and user/check need a signed-in user whose list already holds the split game,
  // with the main page loaded exactly once. The download needs the catalogue from start-up, so
  // that FindGame knows the game.
  bool Prepare() {
    switch (case_.operation) {
      case Operation::ListAdd:
      case Operation::ListRemove:
      case Operation::UserCheck: {
        Login(*dialog_, std::string(kDemoAccount.name), std::string(kDemoAccount.password), false);
        dialog_->WaitForWorkers();
        return page_.Count("LoadPage " + std::string(kMainPage)) == 1 && dialog_->InUserGameList(kSplitGameId);
      }
      case Operation::VolumeDownload:
        StartupWorker(*dialog_);
        return dialog_->FindGame(kSplitGameId) != nullptr;
      default:
        return true;
    }
  }

  // The volume gets larger numbers than the small answers for the cut and wrong-length faults.
  void SetFault() {
    const std::string path = FaultPath(case_.operation);
    const bool volume = case_.operation == Operation::VolumeDownload;
    switch (case_.fault) {
      case Fault::Error500:
        service_.SetFault({.path = path, .kind = "error500"});
        break;
      case Fault::CutMidAnswer:
        service_.SetFault({.path = path, .kind = "close_after", .number = volume ? 1000U : 5U});
        break;
      case Fault::Stall:
        // A volume's five segments stall once each; an answer stalls every time.
        service_.SetFault(
            {.path = path, .kind = "stall", .number = 120, .count = volume ? 5U : 0U, .method = volume ? "GET" : ""});
        break;
      case Fault::WrongLength:
        service_.SetFault({.path = path, .kind = "wrong_length", .number = volume ? 1000U : 10U});
        break;
      case Fault::RangeIgnored:
        service_.SetFault({.path = path, .kind = "ignore_range"});
        break;
      case Fault::ServerDown:
        // ServerDown was handled in Run by stopping the service.
        break;
    }
  }

  // ListAdd adds the single game and ListRemove removes the split game. Both must return 0 and
  // leave the list as it was.
  std::string Act() {
    switch (case_.operation) {
      case Operation::Manifest:
      case Operation::Catalogue:
        return ActStartup();
      case Operation::Login:
        return ActLogin();
      case Operation::ListAdd:
        return ActListChange(ListAdd(*dialog_, kSingleGameId), 0);
      case Operation::ListRemove:
        return ActListChange(ListRemove(*dialog_, kSplitGameId), 0);
      case Operation::UserCheck:
        return ActUserCheck();
      case Operation::VolumeDownload:
        return ActDownload();
    }
    return {};
  }

  // Shared by manifest and catalogue. Start-up must end in exactly one ExitWithMsg and never reach
  // the login page; a manifest failure must also leave no games and no news URL.
  std::string ActStartup() {
    StartupWorker(*dialog_);
    EXPECT_EQ(page_.Count("LoadPage " + std::string(kLoginPage)), 0);
    if (case_.operation == Operation::Manifest) {
      EXPECT_TRUE(dialog_->GameIds().empty());
      EXPECT_EQ(dialog_->GameNewsUrl.Get(), "");
    }
    EXPECT_EQ(page_.Count("ExitWithMsg"), 1);
    // The fallback text cannot match an expected outcome, so reaching login shows as a mismatch.
    return page_.FirstText("ExitWithMsg").value_or("login page shown");
  }

  // A failed sign-in must leave no token, no main page and no config.ini. It must also show the
  // same text as the login message and as the return message.
  std::string ActLogin() {
    Login(*dialog_, std::string(kDemoAccount.name), std::string(kDemoAccount.password), true);
    dialog_->WaitForWorkers();
    EXPECT_EQ(page_.Count("LoadPage " + std::string(kMainPage)), 0);
    EXPECT_EQ(dialog_->Token.Get(), "");
    // config.ini changes only after a successful login.
    EXPECT_FALSE(fs::exists(work_ / "config.ini"));
    EXPECT_EQ(page_.FirstText("SetLoginingMsg"), page_.FirstText("ShowReturn"));
    return page_.FirstText("SetLoginingMsg").value_or("signed in");
  }

  // Whatever the operation tried, the user's list must still be exactly the split game, and the
  // failure must not send the user back to the login page.
  std::string ActListChange(std::int32_t result, std::int32_t expectedResult) {
    EXPECT_EQ(result, expectedResult);
    EXPECT_EQ(dialog_->UserGameList(), std::vector<std::int32_t>{kSplitGameId});
    EXPECT_EQ(page_.Count("LoadPage " + std::string(kLoginPage)), 0);
    return page_.FirstText("Msg").value_or("no message");
  }

  // The game must go back to idle whether or not it launched. "not started, silent" needs a page
  // that received no events at all.
  std::string ActUserCheck() {
    bool launched = false;
    StartGame(*dialog_, kSplitGameId, [&](std::int32_t) { launched = true; });
    EXPECT_EQ(dialog_->GetDoWhat(kSplitGameId), kIdle);
    if (launched) {
      return "started";
    }
    return page_.Events().empty() ? "not started, silent" : "not started, page called";
  }

  std::string Folder() const { return (work_ / "Games").string(); }
  // The folder where the game's volumes are kept while it installs.
  fs::path Temporary() const { return work_ / "Games" / "12~"; }

  // The game is idle again, not counted as installed, and the library file is sound.
  void ExpectFailedInstallLeftNoDamage() {
    EXPECT_EQ(dialog_->GetDoWhat(kSplitGameId), kIdle);
    EXPECT_FALSE(dialog_->IsInstall(kSplitGameId));
    std::vector<std::int32_t> listed;
    EXPECT_TRUE(LibraryFileIsSound(work_ / "mygamelist.json", listed));
    EXPECT_TRUE(listed.empty());
  }

  // A success is reported only by the stall case, whose segments mend. A failure reports
  // "Installerr" only for the exact message "Installation failed!"; any other message is quoted,
  // so it shows as a mismatch.
  std::string ActDownload() {
    InstallGame(*dialog_, kSplitGameId, Folder());
    dialog_->WaitForWorkers();
    if (dialog_->IsInstall(kSplitGameId)) {
      ExpectInstalledTree();
      return "installed (stalled segments fetched again)";
    }
    ExpectFailedInstallLeftNoDamage();
    std::string outcome = dialog_->GetDownloadMsg(kSplitGameId) == "Installation failed!"
                              ? "Installerr"
                              : "\"" + dialog_->GetDownloadMsg(kSplitGameId) + "\"";
    if (case_.fault == Fault::ServerDown) {
      // The error_code overloads report a missing or unreadable folder as a value instead of
      // throwing.
      std::error_code error;
      // True when the folder is absent or holds no file, either of which counts as "no volume
      // file".
      const bool empty = !fs::exists(Temporary(), error) || fs::is_empty(Temporary(), error);
      outcome += empty ? ", no volume file" : ", volume files left";
    }
    return outcome;
  }

  // With the fault gone, a new install fetches only the spoiled volume: the
  // complete ones were verified, the spoiled one was not counted as complete.
  std::string Recover() {
    // Reset removes the fault and ClearRequests forgets the first attempt, so FetchedVolumes sees
    // only the retry's requests.
    service_.Reset();
    service_.ClearRequests();
    InstallGame(*dialog_, kSplitGameId, Folder());
    dialog_->WaitForWorkers();
    if (!dialog_->IsInstall(kSplitGameId)) {
      return "; retry failed too";
    }
    ExpectInstalledTree();
    const std::vector<std::string> fetched = FetchedVolumes(service_.Requests(), kSplitGameId);
    // Any other set of fetched volumes is reported by its count, which matches no expected text.
    return fetched == std::vector<std::string>{"12.z02"} ? "; retry fetches 12.z02 only"
                                                         : "; retry fetches " + std::to_string(fetched.size());
  }

  // The extracted tree must equal the published archive unpacked into expected_, and the library
  // must list only the split game.
  void ExpectInstalledTree() {
    EXPECT_EQ(dialog_->GetDoWhat(kSplitGameId), kIdle);
    EXPECT_EQ(TreeDigests(work_ / "Games" / "12"),
              TreeDigests(ExtractPublishedArchive(service_, kSplitGameId, expected_.path())));
    std::vector<std::int32_t> listed;
    EXPECT_TRUE(LibraryFileIsSound(work_ / "mygamelist.json", listed));
    EXPECT_EQ(listed, std::vector<std::int32_t>{kSplitGameId});
  }

  // Members are destroyed in reverse order, so dialog_, declared last, goes before the page,
  // service and folders it was given.
  const Case& case_;
  TempDir work_;
  TempDir expected_;
  // Built after work_ and expected_, from ServiceOptions.
  DevService service_{ServiceOptions()};
  PageRecorder page_;
  std::unique_ptr<Dialog> dialog_;
  std::chrono::seconds elapsed_{0};
};

// "n/a" cases print bare. Others print the outcome with its seconds, plus MISMATCH when it differs
// from the expected text.
std::string Cell(const Case& c, const std::string& outcome, std::chrono::seconds elapsed) {
  if (std::string(c.expected) == "n/a") {
    return "n/a";
  }
  std::ostringstream cell;
  cell << outcome << " [" << elapsed.count() << "s]" << (outcome == c.expected ? "" : " MISMATCH");
  return cell.str();
}

// Walks operations, then faults, reading cells in kCases order, which holds the table together.
void PrintMatrix(const std::vector<std::string>& cells) {
  // One block per operation, so that long outcomes stay readable.
  std::ostringstream table;
  table << "\nFault matrix (operation x fault -> outcome [time]):\n";
  std::size_t index = 0;
  for (const Operation operation : kOperations) {
    table << Name(operation) << '\n';
    for (const Fault fault : kFaults) {
      // The fault column is padded to 16 characters so that the arrows line up.
      table << "    " << std::left << std::setw(16) << Name(fault) << "-> " << cells[index++] << '\n';
    }
  }
  std::cout << table.str() << std::flush;
}

TEST(FaultMatrix, EveryOperationEndsInItsFailurePathUnderEveryTransportFault) {
  // The variable is process-wide, so it is set once before any worker thread starts and unset
  // after all have joined.
  TempDir keys;
  setenv("XDG_CONFIG_HOME", keys.path().c_str(), 1);

  std::vector<std::string> cells(kCases.size());
  // Stalls first: they mostly wait, so they overlap the quick cases.
  std::vector<std::size_t> order(kCases.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    order[i] = i;
  }
  // The stable partition moves the stall cases to the front but keeps each case's index, so the
  // cells still land in table order.
  std::stable_partition(order.begin(), order.end(), [](std::size_t i) { return kCases[i].fault == Fault::Stall; });

  // Each fetch-and-increment hands one index to one thread, so no case runs twice. The loop ends
  // once the index passes the last case.
  std::atomic<std::size_t> next{0};
  const auto worker = [&] {
    for (std::size_t at = next++; at < order.size(); at = next++) {
      const Case& c = kCases[order[at]];
      // A fault that cannot act on the operation is not run.
      if (std::string(c.expected) == "n/a") {
        cells[order[at]] = "n/a";
        continue;
      }
      SCOPED_TRACE(std::string(Name(c.operation)) + " / " + Name(c.fault));
      // An exception escaping a std::thread would end the process, so each case's exception is
      // caught and recorded as its cell.
      try {
        CaseRun run(c);
        const std::string outcome = run.Run();
        EXPECT_EQ(outcome, c.expected);
        // Each thread writes only the cells of the indices it took, so the vector needs no lock.
        // The joins come before the table is read.
        cells[order[at]] = Cell(c, outcome, run.Elapsed());
      } catch (const std::exception& error) {
        ADD_FAILURE() << error.what();
        cells[order[at]] = std::string("error: ") + error.what();
      }
    }
  };
  // Enough for the seven stalls and a few quick cases at once.
  std::vector<std::thread> workers;
  // Ten threads, enough for the seven stall cases and a few quick ones at once.
  for (int i = 0; i < 10; ++i) {
    workers.emplace_back(worker);
  }
  for (std::thread& thread : workers) {
    thread.join();
  }
  PrintMatrix(cells);
  unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace orvanta::test
