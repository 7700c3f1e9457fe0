// Answers a hostile or broken service might give, each served by the dev
// service for one path: every operation takes its unreadable-answer path,
// nothing crashes, and a huge answer does not grow the client's memory with it.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <array>
#include <iomanip>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "library/dialog.h"
#include "library/list_membership.h"
#include "platform/own_path.h"
#include "signin/login.h"
#include "signin/token_upkeep.h"
#include "startup/startup_worker.h"
#include "support/dev_service.h"
#include "support/page_recorder.h"

namespace orvanta::test {
namespace {

// Five operations, each served a hostile body on the path given by Path.
enum class Operation { Manifest, Catalogue, Login, List, UserCheck };

// Far past the client's 16 MiB cap on an answer, and made by the server as it
// is sent: were the client to keep it all, its memory would show it.
constexpr std::uint64_t kHugeBytes = std::uint64_t{512} << 20U;
// Expressed in KiB to match PeakMemoryKiB: 256 x 1024 KiB is 256 MiB, half of the 512 MiB answer.
constexpr long kHugeMemoryGuardKiB = 256L * 1024L;

// Appends a field "x" of 100000 nested arrays and closes the object. For example, the head
// {"msg":"ok" becomes {"msg":"ok","x":[[...]]}, 200000 brackets long.
std::string Deep(const std::string& head) {
  constexpr std::size_t kDepth = 100000;
  return head + ",\"x\":" + std::string(kDepth, '[') + std::string(kDepth, ']') + "}";
}

// A body of std::nullopt marks a cell as n/a. Huge and broken-record cases carry an empty body so
// that they still run.
struct Case {
  Operation operation;
  const char* answer;  // the kind of answer, as the table prints it
  // The body served; empty with `huge` or `brokenRecord`; nothing: n/a.
  std::optional<std::string> body;
  bool huge = false;
  bool brokenRecord = false;
};

// Built once and kept. The entries are grouped by operation, which the table's headings rely on.
const std::vector<Case>& Cases() {
  static const std::vector<Case> cases{
      {Operation::Manifest, "malformed JSON", R"({"msg":"ok","self_update_md5":)"},
      {Operation::Manifest, "deeply nested", Deep(R"({"msg":"ok")")},
      {Operation::Manifest, "huge (512 MiB)", "", true},
      {Operation::Manifest, "number out of range", std::nullopt},
      {Operation::Manifest, "id with junk", std::nullopt},
      {Operation::Manifest, "status as text", R"({"msg":["ok"]})"},
      {Operation::Catalogue, "malformed JSON", R"({"msg":"success","status":1,"data":[{"id":7,)"},
      {Operation::Catalogue, "deeply nested", Deep(R"({"msg":"success","status":1,"data":[])")},
      {Operation::Catalogue, "huge (512 MiB)", "", true},
      {Operation::Catalogue, "number out of range",
       R"({"msg":"success","status":1,"data":[{"id":4294967308,"name":"x","client_info":[],"home_url":"h","icon_url":"i"}]})"},
      {Operation::Catalogue, "id with junk", "", false, true},
      {Operation::Catalogue, "status as text", R"({"msg":"success","status":"one","data":[]})"},
      {Operation::Login, "malformed JSON", R"({"status":1,"data":{"token":"t","refresh_token")"},
      {Operation::Login, "deeply nested", Deep(R"({"status":1,"data":{"token":"t","refresh_token":"r"})")},
      {Operation::Login, "huge (512 MiB)", "", true},
      {Operation::Login, "number out of range", R"({"status":4294967297,"data":{"token":"t","refresh_token":"r"}})"},
      {Operation::Login, "id with junk", std::nullopt},
      {Operation::Login, "status as text", R"({"status":"1 ok","data":{"token":"t","refresh_token":"r"}})"},
      {Operation::List, "malformed JSON", R"({"status":1,"game_list":[7,12)"},
      {Operation::List, "deeply nested", Deep(R"({"status":1,"game_list":[7,12])")},
      {Operation::List, "huge (512 MiB)", "", true},
      {Operation::List, "number out of range", R"({"status":1,"game_list":[4294967303]})"},
      {Operation::List, "id with junk", R"({"status":1,"game_list":["7junk"]})"},
      {Operation::List, "status as text", R"({"status":"ok","game_list":[7,12]})"},
      {Operation::UserCheck, "malformed JSON", R"({"status":1)"},
      {Operation::UserCheck, "deeply nested", Deep(R"({"status":1)")},
      {Operation::UserCheck, "huge (512 MiB)", "", true},
      {Operation::UserCheck, "number out of range", R"({"status":4294967297})"},
      {Operation::UserCheck, "id with junk", std::nullopt},
      {Operation::UserCheck, "status as text", R"({"status":"valid"})"},
  };
  // Returned by reference to the static, so the Case objects stay alive for the whole test.
  return cases;
}

// Headings of the printed table and the scoped trace text.
const char* Name(Operation operation) {
  switch (operation) {
    case Operation::Manifest:
      return "manifest";
    case Operation::Catalogue:
      return "catalogue (game/list)";
    case Operation::Login:
      return "login (User/login)";
    case Operation::List:
      return "list (game/add)";
    case Operation::UserCheck:
      return "user/check";
  }
  return "";
}

// The one path whose answer is replaced in each case.
std::string Path(Operation operation) {
  switch (operation) {
    case Operation::Manifest:
      return "/Update/orvanta/UpdateInfo.json";
    case Operation::Catalogue:
      return "/game/list";
    case Operation::Login:
      return "/User/login";
    case Operation::List:
      return "/game/add";
    case Operation::UserCheck:
      return "/user/check";
  }
  return "";
}

// The unreadable-answer path of each operation.
std::string Expected(Operation operation) {
  switch (operation) {
    case Operation::Manifest:
    case Operation::Catalogue:
      return "UpdateFaild";
    case Operation::Login:
      return "loginerr0";
    case Operation::List:
      return "OperationFailed";
    case Operation::UserCheck:
      return "not started, silent";
  }
  return "";
}

// ru_maxrss is the peak resident size, which on Linux is in KiB. A peak never falls, so a
// difference shows only growth past the earlier high point.
long PeakMemoryKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// All cases share one dev service and one config folder. Each case gets a fresh dialog and work
// folder.
class HostileAnswers : public ::testing::Test {
 protected:
  HostileAnswers() { setenv("XDG_CONFIG_HOME", keys_.path().c_str(), 1); }
  ~HostileAnswers() override { unsetenv("XDG_CONFIG_HOME"); }

  // The hostile body is set only after any sign-in, so preparation talks to a sound service. Reset
  // at the end restores it for the next case.
  std::string Run(const Case& c) {
    TempDir work;
    PageRecorder page;
    Dialog dialog(page, {service_.BaseUrl(), service_.ManifestUrl(), service_.SignKey()}, work.path());
    // These two need a signed-in user with the split game listed. The page is cleared so that
    // sign-in events do not count.
    if (c.operation == Operation::List || c.operation == Operation::UserCheck) {
      Login(dialog, std::string(kDemoAccount.name), std::string(kDemoAccount.password), false);
      dialog.WaitForWorkers();
      EXPECT_TRUE(dialog.InUserGameList(kSplitGameId));
      page.Clear();
    }
    if (c.huge) {
      service_.SetFault({.path = Path(c.operation), .kind = "huge_body", .number = kHugeBytes});
    } else if (c.brokenRecord) {
      service_.SetFault({.path = Path(c.operation), .kind = "broken_record", .text = "bad_id"});
    } else {
      service_.SetFault({.path = Path(c.operation), .kind = "body", .text = *c.body});
    }
    std::string outcome;
    switch (c.operation) {
      case Operation::Manifest:
      case Operation::Catalogue:
        StartupWorker(dialog);
        EXPECT_EQ(page.Count("LoadPage " + std::string(kLoginPage)), 0);
        outcome = page.FirstText("ExitWithMsg").value_or("login page shown");
        break;
      case Operation::Login:
        Login(dialog, std::string(kDemoAccount.name), std::string(kDemoAccount.password), false);
        dialog.WaitForWorkers();
        EXPECT_EQ(page.Count("LoadPage " + std::string(kMainPage)), 0);
        outcome = page.FirstText("SetLoginingMsg").value_or("signed in");
        break;
      case Operation::List:
        // Adding the single game must report 0 and must leave it out of the list.
        EXPECT_EQ(ListAdd(dialog, kSingleGameId), 0);
        EXPECT_FALSE(dialog.InUserGameList(kSingleGameId));
        outcome = page.FirstText("Msg").value_or("no message");
        break;
      case Operation::UserCheck: {
        bool launched = false;
        StartGame(dialog, kSplitGameId, [&](std::int32_t) { launched = true; });
        // "not started, silent" needs the page to have received no events.
        outcome = launched ? "started" : page.Events().empty() ? "not started, silent" : "not started, page called";
        break;
      }
    }
    // Reset runs even after a failed EXPECT, since EXPECT does not return early.
    service_.Reset();
    return outcome;
  }

  TempDir keys_;
  // The manifest offers the running test program, so start-up goes on to the
  // catalogue when the manifest is sound.
  DevService service_{{.clientBinary = OwnExecutablePath()}};
};

TEST_F(HostileAnswers, EveryOperationTakesItsUnreadableAnswerPath) {
  std::ostringstream table;
  table << "\nHostile answers (operation x answer -> outcome):\n";
  // The first flag forces a heading before the first case, whatever shown holds.
  Operation shown = Operation::UserCheck;
  bool first = true;
  for (const Case& c : Cases()) {
    if (first || c.operation != shown) {
      table << Name(c.operation) << '\n';
      shown = c.operation;
      first = false;
    }
    std::string cell = "n/a";
    // Cases with no body print n/a and are not run.
    if (c.body) {
      SCOPED_TRACE(std::string(Name(c.operation)) + " / " + c.answer);
      // Read just before the case, so the growth covers only its run.
      const long before = PeakMemoryKiB();
      cell = Run(c);
      EXPECT_EQ(cell, Expected(c.operation));
      if (cell != Expected(c.operation)) {
        cell += " MISMATCH";
      }
      if (c.huge) {
        const long grown = PeakMemoryKiB() - before;
        EXPECT_LT(grown, kHugeMemoryGuardKiB) << "the huge answer was kept";
        // Growth is printed in whole MiB, rounded down.
        cell += " (peak memory +" + std::to_string(grown / 1024) + " MiB)";
      }
    }
    // The answer column is padded to 22 characters so that the arrows line up.
    table << "    " << std::left << std::setw(22) << c.answer << "-> " << cell << '\n';
  }
  std::cout << table.str() << std::flush;
}

}  // namespace
}  // namespace orvanta::test
