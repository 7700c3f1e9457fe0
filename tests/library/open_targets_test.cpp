/*
 * Tests which address each OpenUrl index opens and which targets reach the system opener. Every
 * address setting gets a distinct loopback URL, so each result shows where it came from.
 * ShellOpeningTest puts an xdg-open script first on PATH and reads back the lines it logs.
 */
#include "library/open_targets.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/page_recorder.h"
#include "support/temp_dir.h"

namespace orvanta {
namespace {

namespace fs = std::filesystem;

class OpenTargetsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dialog_.CreateAccountUrl.Set("https://127.0.0.1/create");
    dialog_.ForgetPasswordUrl.Set("https://127.0.0.1/forget");
    dialog_.LoginHomeUrl.Set("https://127.0.0.1/home");
    dialog_.AgreementUrl.Set("https://127.0.0.1/agreement");
    dialog_.CustomerUrl.Set("https://127.0.0.1/customer");
    dialog_.RechargeUrl.Set("https://127.0.0.1/recharge");
    dialog_.CyberbarCreateAccountUrl.Set("https://127.0.0.1/cafe-create");
  }

  test::TempDir dir_;
  test::PageRecorder page_;
  Dialog dialog_{page_, {}, dir_.path()};
};

// Indices 0 to 5 pick the six settings in order; 6, negative and large indices give an empty
// address.
TEST_F(OpenTargetsTest, OpenUrlIndexTable) {
  const std::vector<std::pair<std::int32_t, std::string>> table{
      {0, "https://127.0.0.1/create"},
      {1, "https://127.0.0.1/forget"},
      {2, "https://127.0.0.1/home"},
      {3, "https://127.0.0.1/agreement"},
      {4, "https://127.0.0.1/customer"},
      {5, "https://127.0.0.1/recharge"},
      {6, ""},
      {-1, ""},
      {1 << 30, ""},
  };
  for (const auto& [index, address] : table) {
    EXPECT_EQ(OpenUrlAddress(dialog_, index), address) << index;
  }

  // The cafe edition has its own account page, even when it has none.
  dialog_.IsCyberbar = true;
  EXPECT_EQ(OpenUrlAddress(dialog_, 0), "https://127.0.0.1/cafe-create");
  dialog_.CyberbarCreateAccountUrl.Set("");
  EXPECT_EQ(OpenUrlAddress(dialog_, 0), "");
  EXPECT_EQ(OpenUrlAddress(dialog_, 1), "https://127.0.0.1/forget");
}

// A stand-in xdg-open first on PATH writes down every target it is given.
class ShellOpeningTest : public OpenTargetsTest {
 protected:
  void SetUp() override {
    OpenTargetsTest::SetUp();
    // The script appends all its arguments as a single line to the log, so a target with spaces
    // still shows as one line.
    test::WriteFile(bin_ / "xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$*\" >> \"" + (log_ / "opened").string() + "\"\n");
    chmod((bin_ / "xdg-open").c_str(), 0755);
    // No other thread of the test runs while PATH changes.
    savedPath_ = std::getenv("PATH");                                      // NOLINT(concurrency-mt-unsafe)
    setenv("PATH", (bin_.path().string() + ":" + savedPath_).c_str(), 1);  // NOLINT(concurrency-mt-unsafe)
  }
  void TearDown() override { setenv("PATH", savedPath_.c_str(), 1); }  // NOLINT(concurrency-mt-unsafe)

  std::vector<std::string> Opened() const {
    std::vector<std::string> lines;
    if (fs::exists(log_ / "opened")) {
      std::istringstream text(test::ReadFile(log_ / "opened"));
      for (std::string line; std::getline(text, line);) {
        lines.push_back(line);
      }
    }
    return lines;
  }
  // Waits for the opener to have been started `count` times in all.
  void WaitForOpened(std::size_t count) const {
    // At most 2000 polls of 10 ms, about 20 seconds. After that it returns quietly and leaves the
    // failure to the caller's check.
    for (int i = 0; i < 2000 && Opened().size() < count; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  test::TempDir bin_;
  test::TempDir log_;
  std::string savedPath_;
};

TEST_F(ShellOpeningTest, OpensAddressesAndGameFolders) {
  // The folder name holds a space, and it must reach the opener as one argument.
  dialog_.AddToLocalLibrary(12, (dir_ / "game 12").string());
  fs::create_directory(dir_ / "game 12");

  EXPECT_EQ(OpenUrl(dialog_, 3), 0);
  WaitForOpened(1);
  EXPECT_EQ(OpenWebUrl("http://127.0.0.1/news?a=1&b=2"), 0);
  WaitForOpened(2);
  EXPECT_EQ(OpenGameDirectory(dialog_, 12), 0);
  WaitForOpened(3);

  EXPECT_EQ(Opened(), (std::vector<std::string>{"https://127.0.0.1/agreement", "http://127.0.0.1/news?a=1&b=2",
                                                (dir_ / "game 12").string()}));
}

TEST_F(ShellOpeningTest, NothingButWebAddressesAndFoldersReachesTheShell) {
  // The refused targets are a file: address, an empty address, a local folder given as a web
  // address, a game entry that is a file, an unknown game and an index with no address.
  dialog_.AgreementUrl.Set("file:///etc/passwd");
  dialog_.CustomerUrl.Set("");
  dialog_.LoginHomeUrl.Set(dir_.path().string());
  dialog_.AddToLocalLibrary(12, (dir_ / "not a folder").string());
  test::WriteFile(dir_ / "not a folder", "x");

  OpenUrl(dialog_, 2);
  OpenUrl(dialog_, 3);
  OpenUrl(dialog_, 4);
  OpenUrl(dialog_, 6);
  OpenUrl(dialog_, -1);
  for (const char* address :
       {"", "file:///etc/passwd", "javascript:alert(1)", "--help", "sh -c reboot", "http://127.0.0.1/a b",
        "ftp://127.0.0.1/", "data:text/html,x", "orvanta://open", "http://127.0.0.1/\x1b[0m", dir_.path().c_str()}) {
    OpenWebUrl(address);
  }
  OpenGameDirectory(dialog_, 12);
  OpenGameDirectory(dialog_, 404);

  // Every refused call returns without starting anything; a last allowed one
  // shows the opener works and comes first in its log.
  OpenUrl(dialog_, 5);
  WaitForOpened(1);
  // This extra wait gives any refused call that did start an opener time to reach the log before
  // it is read.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(Opened(), std::vector<std::string>{"https://127.0.0.1/recharge"});
}

}  // namespace
}  // namespace orvanta
