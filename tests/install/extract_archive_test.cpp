/*
 * Tests ExtractArchive on archives made two ways: by Info-ZIP through the shell, and by the
 * MakeZip fixture for entries that zip cannot produce. After each run the extracted tree is
 * compared with the source through SnapshotTree. RecordingReporter stands in for the progress
 * display: it records each text and value, the number of entries reported at each Refresh, and can
 * ask for a stop once a set entry has been reported. The cases cover split and ZIP64 sets,
 * progress and refresh timing, stopping, missing or damaged input, hostile or odd names,
 * duplicates, and entry counts beyond 16 bits.
 */
#include "install/extract_archive.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "zip_fixture.h"

namespace orvanta {
namespace {

namespace fs = std::filesystem;

class RecordingReporter : public ExtractionReporter {
 public:
  // The tests expect one ask per extraction. The "%d/%d" format matches what EntryText builds.
  std::string EntryTextFormat() override {
    ++formatAsks;
    return "Installing file:%d/%d";
  }
  void SetEntryProgress(std::string text, int value) override {
    texts.push_back(std::move(text));
    values.push_back(value);
    // texts is never empty after the push, so the default stopAtEntry of 0 never sets stop.
    if (texts.size() == stopAtEntry) {
      stop = true;
    }
  }
  // Records how many entries had been reported when the display was refreshed.
  void Refresh() override { refreshedAt.push_back(texts.size()); }
  bool StopRequested() override { return stop; }

  int formatAsks = 0;
  std::vector<std::string> texts;
  std::vector<int> values;
  std::vector<std::size_t> refreshedAt;
  std::size_t stopAtEntry = 0;
  bool stop = false;
};

void WriteSourceFile(const fs::path& path, std::string_view bytes) {
  fs::create_directories(path.parent_path());
  test::WriteFile(path, bytes);
}

// Zips the contents of `source` with Info-ZIP; `options` may split it ("-s 64k").
void ZipFolder(const fs::path& source, const fs::path& archive, const std::string& options) {
  // zip runs inside source, so entry names are relative to it. "." with -r takes the whole tree. A
  // non-zero exit fails the test.
  const std::string command = "cd '" + source.string() + "' && zip -q -r " + options + " '" + archive.string() + "' .";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

std::string RandomBytes(std::size_t size, std::uint32_t seed) {
  // A fixed seed gives the same bytes on every call, so a later call can rebuild the expected
  // content.
  std::mt19937 generator(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) {
    // Only the low byte of each 32-bit output is kept.
    c = static_cast<char>(generator() & 0xFFU);
  }
  return bytes;
}

std::map<std::string, std::string> Snapshot(const fs::path& root) {
  return test::SnapshotTree(root);
}

// Builds the text that a 1-based entry number and a count should produce, such as "Installing
// file:3/25".
std::string EntryText(std::size_t number, std::size_t count) {
  return "Installing file:" + std::to_string(number) + "/" + std::to_string(count);
}

// A tree of mixed files: empty, small, compressible and incompressible ones larger
// than a volume, nested and empty folders, a non-ASCII name and an executable.
void WriteMixedTree(const fs::path& root) {
  fs::create_directories(root / "bin");
  fs::create_directories(root / "data/levels/empty");
  test::WriteFile(root / "empty.txt", "");
  test::WriteFile(root / "one.txt", "1");
  test::WriteFile(root / "data/random.bin", RandomBytes(300'000, 1));
  std::string text;
  for (int i = 0; i < 200'000; ++i) {
    text += std::to_string(i) + "\n";
  }
  test::WriteFile(root / "data/levels/numbers.txt", text);
  test::WriteFile(root / "data/levels/small.bin", RandomBytes(5'000, 2));
  test::WriteFile(root / "\xE5\x9C\xB0\xE5\x9B\xBE-\xC3\xA9t\xC3\xA9.txt", "map");
  test::WriteFile(root / "bin/game", "#!/bin/sh\n");
  // Only bin/game gets an execute bit, so the tests can check that extraction keeps it there and
  // nowhere else.
  fs::permissions(root / "bin/game", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

// "-fz" makes Info-ZIP write ZIP64 extra fields and the ZIP64 end record.
TEST(ExtractArchive, SplitSetExtractsTheTreeByteForByte) {
  // With 64 KiB volumes, the 300 000 random bytes cannot shrink, so the set must reach at least a
  // .z05 volume.
  for (const char* options : {"-s 64k", "-fz -s 64k"}) {
    const test::TempDir temp;
    WriteMixedTree(temp / "source");
    fs::create_directories(temp / "download");
    ZipFolder(temp / "source", temp / "download/12.zip", options);
    ASSERT_TRUE(fs::exists(temp / "download/12.z05")) << options;

    RecordingReporter reporter;
    EXPECT_EQ(ExtractArchive(temp / "download/12.zip", temp / "game", reporter), kExtractDone) << options;

    EXPECT_EQ(Snapshot(temp / "game"), Snapshot(temp / "source")) << options;
    EXPECT_NE(fs::status(temp / "game/bin/game").permissions() & fs::perms::owner_exec, fs::perms::none);
    EXPECT_EQ(fs::status(temp / "game/one.txt").permissions() & fs::perms::owner_exec, fs::perms::none);
    EXPECT_EQ(reporter.formatAsks, 1);
    ASSERT_FALSE(reporter.texts.empty());
    // The last text must carry the final entry number over the total, and its value must reach
    // 200.
    EXPECT_EQ(reporter.texts.back(), EntryText(reporter.texts.size(), reporter.texts.size()));
    EXPECT_EQ(reporter.values.back(), 200);
  }
}

// Refresh comes after the first entry, every tenth entry after it, and the last entry. With 25
// entries that is 1, 11, 21 and 25. A single entry, being both first and last, gets one refresh.
TEST(ExtractArchive, ReportsEveryEntryAndRefreshesAtEveryTenthAndTheLast) {
  const struct {
    std::size_t count;
    std::vector<std::size_t> refreshes;
  } cases[] = {
      {1, {1}},
      {25, {1, 11, 21, 25}},
  };
  for (const auto& c : cases) {
    const test::TempDir temp;
    for (std::size_t i = 1; i <= c.count; ++i) {
      WriteSourceFile(temp / "source" / ("f" + std::to_string(i)), std::to_string(i));
    }
    ZipFolder(temp / "source", temp / "1.zip", "");

    RecordingReporter reporter;
    EXPECT_EQ(ExtractArchive(temp / "1.zip", temp / "game", reporter), kExtractDone);

    std::vector<std::string> texts;
    std::vector<int> values;
    for (std::size_t i = 1; i <= c.count; ++i) {
      texts.push_back(EntryText(i, c.count));
      // Values scale to 200 with integer division: with 25 entries, entry 1 gives 8 and entry 25
      // gives 200.
      values.push_back(static_cast<int>(i * 200 / c.count));
    }
    EXPECT_EQ(reporter.texts, texts);
    EXPECT_EQ(reporter.values, values);
    EXPECT_EQ(reporter.refreshedAt, c.refreshes);
    EXPECT_EQ(Snapshot(temp / "game"), Snapshot(temp / "source"));
  }
}

TEST(ExtractArchive, EmptyArchiveSucceedsWithoutTextRefreshOrFiles) {
  const test::TempDir temp;
  test::WriteFile(temp / "1.zip", test::MakeZip({}));

  RecordingReporter reporter;
  EXPECT_EQ(ExtractArchive(temp / "1.zip", temp / "game", reporter), kExtractDone);

  EXPECT_TRUE(reporter.texts.empty());
  EXPECT_TRUE(reporter.refreshedAt.empty());
  // No entries means the destination folder is not even created.
  EXPECT_FALSE(fs::exists(temp / "game"));
}

TEST(ExtractArchive, PauseDuringEntryFiveStopsAfterIt) {
  const test::TempDir temp;
  for (int i = 1; i <= 9; ++i) {
    WriteSourceFile(temp / "source" / ("f" + std::to_string(i)), std::to_string(i));
  }
  // "-D" keeps zip from adding folder entries, so the archive holds exactly the nine files.
  ZipFolder(temp / "source", temp / "1.zip", "-D");

  RecordingReporter reporter;
  reporter.stopAtEntry = 5;
  EXPECT_EQ(ExtractArchive(temp / "1.zip", temp / "game", reporter), kExtractStopped);

  // The stop is asked for while entry five is reported, yet that entry is still written in full,
  // and nothing after it is.
  EXPECT_EQ(reporter.texts.size(), 5U);
  const std::map<std::string, std::string> written = Snapshot(temp / "game");
  const std::map<std::string, std::string> source = Snapshot(temp / "source");
  EXPECT_EQ(written.size(), 5U);
  for (const auto& [name, contents] : written) {
    EXPECT_EQ(contents, source.at(name)) << name;
  }
}

TEST(ExtractArchive, MissingOrForeignArchiveFails) {
  const test::TempDir temp;
  WriteSourceFile(temp / "source/a.bin", RandomBytes(200'000, 3));
  // Taking out a middle volume breaks the split set. The text file and the 2-byte stub are not
  // archives at all.
  ZipFolder(temp / "source", temp / "split.zip", "-s 64k");
  fs::remove(temp / "split.z02");
  test::WriteFile(temp / "text.zip", std::string(1000, 'x'));
  test::WriteFile(temp / "short.zip", "PK");

  for (const char* name : {"split.zip", "absent.zip", "text.zip", "short.zip"}) {
    RecordingReporter reporter;
    EXPECT_EQ(ExtractArchive(temp / name, temp / "game", reporter), kExtractFailed) << name;
    // Each of these must fail before any entry is reported.
    EXPECT_TRUE(reporter.texts.empty()) << name;
  }
}

TEST(ExtractArchive, DamagedEncryptedOrMisdeclaredEntryFailsAndLeavesNoFile) {
  const std::string zeros(1 << 20, '\0');
  const std::string text = "the quick brown fox jumps over the lazy dog";
  const struct {
    const char* what;
    test::FixtureEntry entry;
  } cases[] = {
      {"crc of deflated data", {.name = "x", .data = zeros, .deflate = true, .crc = 1234}},
      {"size declared smaller", {.name = "x", .data = zeros, .deflate = true, .declaredSize = 1000}},
      {"size declared larger", {.name = "x", .data = text, .deflate = true, .declaredSize = 1 << 20}},
      {"compressed size declared smaller",
       {.name = "x", .data = zeros, .deflate = true, .declaredCompressedSize = 100}},
      {"compressed size declared larger", {.name = "x", .data = text, .deflate = true, .declaredCompressedSize = 60}},
      {"stored sizes differ", {.name = "x", .data = text, .declaredSize = 20}},
      {"unknown method", {.name = "x", .data = text, .method = 12}},
      {"encryption flag", {.name = "x", .data = text, .flags = 1}},
  };
  for (const auto& c : cases) {
    const test::TempDir temp;
    test::WriteFile(temp / "1.zip", test::MakeZip({{.name = "first", .data = "ok"}, c.entry}));
    RecordingReporter reporter;
    EXPECT_EQ(ExtractArchive(temp / "1.zip", temp / "game", reporter), kExtractFailed) << c.what;
    EXPECT_EQ(test::ReadFile(temp / "game/first"), "ok") << c.what;
    EXPECT_FALSE(fs::exists(temp / "game/x")) << c.what;
  }
}

TEST(ExtractArchive, InfoZipArchiveWithBadCrcOrPasswordFails) {
  const test::TempDir temp;
  WriteSourceFile(temp / "source/a.txt", "plain text that is stored as it is");
  ZipFolder(temp / "source", temp / "stored.zip", "-0");
  // The archive is stored with -0, so "plain" appears as it is in the data. Changing one byte
  // breaks the CRC without touching the headers.
  std::string stored = test::ReadFile(temp / "stored.zip");
  stored[stored.find("plain")] = 'P';
  test::WriteFile(temp / "stored.zip", stored);
  ZipFolder(temp / "source", temp / "secret.zip", "-P password");

  for (const char* name : {"stored.zip", "secret.zip"}) {
    RecordingReporter reporter;
    EXPECT_EQ(ExtractArchive(temp / name, temp / "game", reporter), kExtractFailed) << name;
    EXPECT_FALSE(fs::exists(temp / "game/a.txt")) << name;
  }
}

TEST(ExtractArchive, EntriesStayInsideTheDestination) {
  const test::TempDir temp;
  fs::create_directories(temp / "download");
  // Every name must land inside game. The expected map shows how each is reduced: "a/../../b.txt"
  // ends up as a/b.txt, backslashes act as separators, drive prefixes are dropped, and the bare
  // "../" entry produces nothing.
  test::WriteFile(temp / "download/1.zip", test::MakeZip({
                                               {.name = "../evil.txt", .data = "1"},
                                               {.name = "/abs.txt", .data = "2"},
                                               {.name = "C:\\win\\x.txt", .data = "3"},
                                               {.name = "a/../../b.txt", .data = "4"},
                                               {.name = "..\\..\\c.txt", .data = "5"},
                                               {.name = "d:e.txt", .data = "6"},
                                               {.name = "../", .data = ""},
                                               {.name = "link", .data = "../../outside.txt", .unixMode = 0120777},
                                           }));

  RecordingReporter reporter;
  EXPECT_EQ(ExtractArchive(temp / "download/1.zip", temp / "game", reporter), kExtractDone);

  const std::map<std::string, std::string> expected = {
      {"evil.txt", "1"},  {"abs.txt", "2"},  {"win", "<folder>"},
      {"win/x.txt", "3"}, {"a", "<folder>"}, {"a/b.txt", "4"},
      {"c.txt", "5"},     {"e.txt", "6"},    {"link", "../../outside.txt"},
  };
  EXPECT_EQ(Snapshot(temp / "game"), expected);
  std::map<std::string, std::string> around = Snapshot(temp.path());
  // The count covers every path under temp, so any file written beside game would raise it.
  EXPECT_EQ(around.size(), expected.size() + 3);  // game, download and download/1.zip besides
}

TEST(ExtractArchive, NamesKeepTheirBytes) {
  const test::TempDir temp;
  const std::string utf8Name = "\xE6\x97\xA5\xE6\x9C\xAC/\xC3\xBC.txt";  // 日本/ü.txt
  const std::string cp437Name =
      "\x81"
      "ber.txt";  // über.txt in CP437
  // Bit 11 marks the first name as UTF-8, and the second has no flag. Both must be written with
  // exactly their stored bytes, with no code-page conversion.
  test::WriteFile(temp / "1.zip", test::MakeZip({
                                      {.name = utf8Name, .data = "u", .flags = 1U << 11U},
                                      {.name = cp437Name, .data = "c"},
                                  }));

  RecordingReporter reporter;
  EXPECT_EQ(ExtractArchive(temp / "1.zip", temp / "game", reporter), kExtractDone);

  EXPECT_EQ(test::ReadFile(temp / "game" / utf8Name), "u");
  EXPECT_EQ(test::ReadFile(temp / "game" / cp437Name), "c");
}

TEST(ExtractArchive, DuplicateNamesLeaveTheLastEntry) {
  const test::TempDir temp;
  // "..\\a.txt" reduces to a.txt and replaces the longer first content whole. The later folder
  // entry "b/" clashes with the file b, which makes the run fail and leaves the file in place.
  test::WriteFile(temp / "1.zip", test::MakeZip({
                                      {.name = "a.txt", .data = "first, and longer"},
                                      {.name = "..\\a.txt", .data = "second"},
                                      {.name = "b", .data = "file"},
                                      {.name = "b/", .data = ""},
                                  }));

  RecordingReporter reporter;
  EXPECT_EQ(ExtractArchive(temp / "1.zip", temp / "game", reporter), kExtractFailed);

  EXPECT_EQ(test::ReadFile(temp / "game/a.txt"), "second");
  EXPECT_EQ(test::ReadFile(temp / "game/b"), "file");
}

TEST(ExtractArchive, Zip64ExtraFieldsAreRead) {
  const test::TempDir temp;
  // These entries are small but still carry ZIP64 extra fields, which must be read and not taken
  // for ordinary sizes.
  test::WriteFile(temp / "1.zip",
                  test::MakeZip({
                      {.name = "a.bin", .data = RandomBytes(70'000, 4), .zip64Extra = true},
                      {.name = "b.txt", .data = std::string(70'000, 'b'), .deflate = true, .zip64Extra = true},
                  }));

  RecordingReporter reporter;
  EXPECT_EQ(ExtractArchive(temp / "1.zip", temp / "game", reporter), kExtractDone);

  EXPECT_EQ(test::ReadFile(temp / "game/a.bin"), RandomBytes(70'000, 4));
  EXPECT_EQ(test::ReadFile(temp / "game/b.txt"), std::string(70'000, 'b'));
}

// The end record counts entries in 16 bits; beyond that the true count is in the
// ZIP64 end record only. The folder entries repeat so that the test stays light
// on the file system.
TEST(ExtractArchive, MoreThan65535EntriesAreAllExtracted) {
  // 65 537 is more than the 16-bit maximum of 65 535. 65 536 of the entries are the same folder,
  // and one file follows them.
  constexpr std::size_t kEntries = 65'537;
  std::vector<test::FixtureEntry> entries(kEntries - 1, {.name = "data/", .data = ""});
  entries.push_back({.name = "data/last.txt", .data = "last", .deflate = true});
  const test::TempDir temp;
  test::WriteFile(temp / "1.zip", test::MakeZip(entries));

  RecordingReporter reporter;
  EXPECT_EQ(ExtractArchive(temp / "1.zip", temp / "game", reporter), kExtractDone);

  EXPECT_EQ(reporter.texts.size(), kEntries);
  EXPECT_EQ(reporter.texts.back(), EntryText(kEntries, kEntries));
  EXPECT_EQ(reporter.values.back(), 200);
  EXPECT_EQ(test::ReadFile(temp / "game/data/last.txt"), "last");
}

}  // namespace
}  // namespace orvanta
