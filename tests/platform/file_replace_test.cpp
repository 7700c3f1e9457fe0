/*
 * Checks the two file replacement helpers. Copying a file over another takes the source's mode,
 * leaves no temporary behind and leaves the target as it was on failure. Writing bytes gives a new
 * file mode 0600 but keeps an existing file's mode.
 */
#include "platform/file_replace.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/temp_dir.h"

namespace orvanta {
namespace {

// Returns the permission bits, including the setuid, setgid and sticky bits. If stat fails, the
// zeroed record gives 0.
mode_t ModeOf(const std::filesystem::path& file) {
  struct stat info {};
  stat(file.c_str(), &info);
  return info.st_mode & 07777U;
}

TEST(ReplaceFileByCopy, ReplacesTheTargetAndKeepsTheSourcesPermissions) {
  test::TempDir dir;
  test::WriteFile(dir / "new", "new build");
  chmod((dir / "new").c_str(), 0755);
  // The old content is longer than the new, so any leftover tail would show in the read below.
  test::WriteFile(dir / "old", "old build, longer than the new one");
  ASSERT_TRUE(ReplaceFileByCopy(dir / "new", dir / "old"));
  EXPECT_EQ(test::ReadFile(dir / "old"), "new build");
  EXPECT_EQ(ModeOf(dir / "old"), 0755U);
  ASSERT_TRUE(ReplaceFileByCopy(dir / "new", dir / "created"));
  EXPECT_EQ(test::ReadFile(dir / "created"), "new build");
  // Only the three files: no temporary is left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 3);
}

TEST(ReplaceFileByCopy, FailureLeavesTheTargetAsItWas) {
  test::TempDir dir;
  test::WriteFile(dir / "target", "kept");
  EXPECT_FALSE(ReplaceFileByCopy(dir / "missing", dir / "target"));
  EXPECT_EQ(test::ReadFile(dir / "target"), "kept");
  // The target's folder does not exist, so there is nowhere to write the copy.
  EXPECT_FALSE(ReplaceFileByCopy(dir / "target", dir / "no-folder" / "target"));
}

TEST(ReplaceFileWithBytes, NewFilesAreTheOwnersAloneAndExistingOnesKeepTheirMode) {
  test::TempDir dir;
  ASSERT_TRUE(ReplaceFileWithBytes(dir / "fresh", "a"));
  EXPECT_EQ(ModeOf(dir / "fresh"), 0600U);
  test::WriteFile(dir / "shared", "x");
  chmod((dir / "shared").c_str(), 0644);
  ASSERT_TRUE(ReplaceFileWithBytes(dir / "shared", "b"));
  EXPECT_EQ(test::ReadFile(dir / "shared"), "b");
  // The mode stays 0644 even though fresh files get 0600.
  EXPECT_EQ(ModeOf(dir / "shared"), 0644U);
}

}  // namespace
}  // namespace orvanta
