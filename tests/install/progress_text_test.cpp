/*
 * Tests the text behind install progress. FormatSize turns a byte count into whole units.
 * FillPlaceholders fills a format's placeholders with ready-made strings, or gives nullopt when
 * they don't match. MeasureDownload turns a download snapshot into progress numbers and text
 * arguments. The download cases pass MeasureDownload's textArgs straight into FillPlaceholders, so
 * they check the argument order against kDownloadText as well.
 */
#include "install/progress_text.h"

#include <gtest/gtest.h>

#include "install/download_progress.h"

namespace orvanta {
namespace {

// Eight %d placeholders, filled from textArgs in this order: volume, volume count, percent, files
// left, received, total, speed, remaining seconds. Index 6 is the speed.
constexpr const char* kDownloadText = "File %d/%d: %d%% remaining %d files %d/%d speed: %d/S remaining time: %dS";

// Each unit is 1024 of the one below, and the value is cut, not rounded. For example, 1,048,575
// bytes is 1023.999 KB and shows as "1023KB", and 157,286,400 is exactly 150 × 1,048,576.
TEST(FormatSize, UsesTheLargestUnitReachedWithoutFraction) {
  const struct {
    std::uint64_t bytes;
    const char* text;
  } cases[] = {
      {0, "0B"},
      {1'023, "1023B"},
      {1'024, "1KB"},
      {1'048'575, "1023KB"},
      {1'048'576, "1MB"},
      {157'286'400, "150MB"},
      {1'073'741'823, "1023MB"},
      {1'073'741'824, "1GB"},
      {5'368'709'120, "5GB"},
  };
  for (const auto& c : cases) {
    // Streaming the byte count names the failing case in the output.
    EXPECT_EQ(FormatSize(c.bytes), c.text) << c.bytes;
  }
}

TEST(FillPlaceholders, FollowsBoostFormatRules) {
  EXPECT_EQ(FillPlaceholders("Installing file:%d/%d", {"3", "250"}), "Installing file:3/250");
  EXPECT_EQ(FillPlaceholders("Check File: %s", {"12.z01"}), "Check File: 12.z01");
  // A %d takes any text, so sizes that are already formatted fit into it.
  EXPECT_EQ(FillPlaceholders("%d/%d", {"120MB", "1GB"}), "120MB/1GB");
  // %% gives a literal percent sign and uses no argument.
  EXPECT_EQ(FillPlaceholders("%d%% done", {"66"}), "66% done");
  EXPECT_EQ(FillPlaceholders("Installing...", {}), "Installing...");
}

// nullopt comes from an argument count that differs from the placeholder count, or from a lone %
// that is not followed by a placeholder letter.
TEST(FillPlaceholders, MismatchedTextGivesNoResult) {
  const struct {
    const char* format;
    std::vector<std::string> args;
  } cases[] = {
      {"Installing file:%d/%d", {"1"}},
      {"Installing file:%d", {"1", "2"}},
      {"Installation failed!", {"1"}},
      {"100%", {}},
      {"%d %", {"1"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FillPlaceholders(c.format, c.args), std::nullopt) << c.format;
  }
}

TEST(MeasureDownload, EnglishExampleText) {
  // The volume id is zero-based, so volume 1 of 3 reads "File 2/3" with one file left.
  // intervalBytes is received minus lastBytes, which is 2,097,152, shown as "2MB/S". lastBytes
  // moves up to received for the next call.
  const DownloadProgress progress = MeasureDownload({.volumeId = 1,
                                                     .volumeCount = 3,
                                                     .received = 157'286'400,
                                                     .total = 314'572'800,
                                                     .lastBytes = 157'286'400 - 2'097'152});
  EXPECT_EQ(progress.value, 100);
  EXPECT_EQ(progress.intervalBytes, 2'097'152U);
  EXPECT_EQ(progress.lastBytes, 157'286'400U);
  EXPECT_EQ(progress.remainingSeconds, 74U);
  EXPECT_EQ(FillPlaceholders(kDownloadText, progress.textArgs),
            "File 2/3: 66% remaining 1 files 150MB/300MB speed: 2MB/S remaining time: 74S");
}

// received (1,000) is below lastBytes (3,000), so the segment restarted. The speed is 0 rather
// than a wrapped unsigned difference, and lastBytes resets to received.
TEST(MeasureDownload, RestartedSegmentShowsNoSpeed) {
  const DownloadProgress progress =
      MeasureDownload({.volumeId = 0, .volumeCount = 1, .received = 1'000, .total = 5'000, .lastBytes = 3'000});
  EXPECT_EQ(progress.intervalBytes, 0U);
  EXPECT_EQ(progress.lastBytes, 1'000U);
  EXPECT_EQ(progress.remainingSeconds, 4'000U);
  EXPECT_EQ(progress.textArgs.at(6), "0B");
}

// The last volume is fully received: 0 files left, 0 seconds left. The whole 4,096 bytes counts as
// this interval's speed, because lastBytes is 0.
TEST(MeasureDownload, CompleteVolumeIsFullWithNoTimeLeft) {
  const DownloadProgress progress =
      MeasureDownload({.volumeId = 2, .volumeCount = 3, .received = 4'096, .total = 4'096, .lastBytes = 0});
  EXPECT_EQ(progress.value, 200);
  EXPECT_EQ(progress.remainingSeconds, 0U);
  EXPECT_EQ(FillPlaceholders(kDownloadText, progress.textArgs),
            "File 3/3: 100% remaining 0 files 4KB/4KB speed: 4KB/S remaining time: 0S");
}

}  // namespace
}  // namespace orvanta
