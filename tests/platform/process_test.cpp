/*
 * Checks starting child processes without waiting for them, so each test polls for a file the
 * child makes.
 */
#include "platform/process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "support/temp_dir.h"

namespace orvanta {
namespace {

// Polls every 10 ms, up to 1000 times (about ten seconds), because the started process runs on its
// own.
bool WaitForFile(const std::filesystem::path& file) {
  for (int i = 0; i < 1000; ++i) {
    if (std::filesystem::exists(file)) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST(StartProcess, PassesArgumentsUnchangedWithoutAShell) {
  test::TempDir dir;
  // The name holds a semicolon, a command and a substitution. Passed to touch as a single
  // argument, it must create a file of exactly that name and no file called injected.
  const std::filesystem::path odd = dir / "a; touch injected $(id)";
  ASSERT_TRUE(StartProcess("/usr/bin/touch", {odd.string()}));
  EXPECT_TRUE(WaitForFile(odd));
  EXPECT_FALSE(std::filesystem::exists(dir / "injected"));
}

TEST(StartProcess, FindsProgramsOnPathAndReportsMissingOnes) {
  test::TempDir dir;
  ASSERT_TRUE(StartProgramOnPath("touch", {(dir / "made").string()}));
  EXPECT_TRUE(WaitForFile(dir / "made"));
  // Both a missing path and a name not found on PATH return false.
  EXPECT_FALSE(StartProcess(dir / "no-such-program", {}));
  EXPECT_FALSE(StartProgramOnPath("orvanta-no-such-program", {}));
}

}  // namespace
}  // namespace orvanta
