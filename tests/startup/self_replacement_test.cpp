/*
 * Tests ReplaceRealExecutable, which is given the path of an update copy and copies it over the
 * executable beside it, here orvanta next to orvanta.Update.bin. A folder in the target's place
 * makes it report failure once its time limit runs out.
 */
#include "startup/self_replacement.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/temp_dir.h"

namespace orvanta {
namespace {

using std::chrono::milliseconds;

TEST(ReplaceRealExecutable, CopiesTheUpdateCopyOverTheRealExecutable) {
  test::TempDir dir;
  test::WriteFile(dir / "orvanta.Update.bin", "release 2");
  chmod((dir / "orvanta.Update.bin").c_str(), 0755);
  test::WriteFile(dir / "orvanta", "release 1");
  ASSERT_TRUE(ReplaceRealExecutable(dir / "orvanta.Update.bin"));
  EXPECT_EQ(test::ReadFile(dir / "orvanta"), "release 2");
  // The update copy itself is left in place after copying.
  EXPECT_TRUE(std::filesystem::exists(dir / "orvanta.Update.bin"));

  // With the target removed, a second call is expected to create it rather than fail.
  std::filesystem::remove(dir / "orvanta");
  ASSERT_TRUE(ReplaceRealExecutable(dir / "orvanta.Update.bin"));
  EXPECT_EQ(test::ReadFile(dir / "orvanta"), "release 2");
}

TEST(ReplaceRealExecutable, GivesUpAfterItsLimitWhenTheTargetCannotBeWritten) {
  test::TempDir dir;
  test::WriteFile(dir / "orvanta.Update.bin", "release 2");
  // 300 ms keeps this test short; with a folder in the way every attempt fails until that limit.
  std::filesystem::create_directory(dir / "orvanta");  // a folder can never be replaced by a file
  EXPECT_FALSE(ReplaceRealExecutable(dir / "orvanta.Update.bin", milliseconds(300)));
}

}  // namespace
}  // namespace orvanta
