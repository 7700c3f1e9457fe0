/*
 * Feeds ExtractArchive archives that name paths outside the game folder, contain links, lie about
 * their layout, come with damaged split volumes or inflate past their declared size. The fixture
 * lays out a games folder holding the archive's temporary folder, the game folder and a sibling
 * game, and each case rebuilds the game folder from nothing. Its Extract wrapper snapshots
 * everything outside the game folder before and after. Every case therefore checks both the result
 * code and that nothing beside the game changed. A named pipe counter measures how many bytes a
 * bomb writes.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "install/extract_archive.h"
#include "support/temp_dir.h"
#include "zip_fixture.h"

namespace orvanta {
namespace {

namespace fs = std::filesystem;

// Never asks to stop, so each extraction runs to its own end, and it drops all progress output.
class QuietReporter : public ExtractionReporter {
 public:
  std::string EntryTextFormat() override { return "%d/%d"; }
  void SetEntryProgress(std::string, int) override {}
  void Refresh() override {}
  bool StopRequested() override { return false; }
};

// The install's layout: the games folder holds the game's temporary folder with
// the archive, the game folder the archive goes into and a sibling game that
// must stay as it is; the folder above holds a file of its own.
class HostileArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(Games() / "7~");
    // The canary game and the file above the games folder are what a stray write would change, and
    // the snapshot in Extract would catch it.
    fs::create_directories(Games() / "canary");
    test::WriteFile(Games() / "canary/keep.txt", "keep");
    test::WriteFile(temp_ / "keep.txt", "keep");
  }

  fs::path Games() const { return temp_ / "Games"; }
  fs::path Archive() const { return Games() / "7~/7.zip"; }
  fs::path Game() const { return Games() / "7"; }
  std::map<std::string, std::string> GameTree() const {
    // An absent game folder reads as an empty tree, so cases that fail before creating anything
    // expect {}.
    return fs::exists(Game()) ? test::SnapshotTree(Game()) : std::map<std::string, std::string>{};
  }

  int Extract() {
    // The second argument leaves the game folder out of the snapshot. The archive is already
    // written by then, so only the extraction itself can change this picture.
    const std::map<std::string, std::string> before = test::SnapshotTree(temp_.path(), Game());
    QuietReporter reporter;
    const int result = ExtractArchive(Archive(), Game(), reporter);
    EXPECT_EQ(test::SnapshotTree(temp_.path(), Game()), before) << "something outside the game folder changed";
    return result;
  }

  test::TempDir temp_;
};

// Builds the long names below. Repeat("a/", 32'767) + "f" is 65,535 bytes, the largest value a ZIP
// entry's 16-bit name length holds, and Repeat("d/", PATH_MAX) + "f" is 2·PATH_MAX + 1 bytes.
std::string Repeat(const std::string& part, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) {
    text += part;
  }
  return text;
}

// Unix mode of a symbolic link: the link file type bits 0120000 with permissions 0777.
constexpr std::uint32_t kLink = 0120777;

TEST_F(HostileArchiveTest, NamesAndLinksNeverLeadOutOfTheGameFolder) {
  // 300 folders in 3,300 bytes: deep, yet within PATH_MAX.
  const std::string deepFolder = Repeat("dddddddddd/", 300);
  std::map<std::string, std::string> deepTree;
  // Adds every folder prefix. The k-th prefix has 11k-1 bytes, so the loop stops after k = 300
  // (3,299 bytes), giving 300 folder entries plus the file.
  for (std::string folder = "dddddddddd"; folder.size() < deepFolder.size(); folder += "/dddddddddd") {
    deepTree[folder] = "<folder>";
  }
  deepTree[deepFolder + "f"] = "deep";
  // Each case gives the entries, the expected result and the whole game tree afterwards, with
  // "<folder>" marking a folder. The trees show names reduced to parts inside the game folder:
  // leading slashes, drive letters, "." and ".." are dropped, and backslashes split like slashes,
  // so "..\\..\\keep.txt" lands as "keep.txt". Failing cases keep what earlier entries wrote, as
  // the NAME_MAX case keeps "ok" and "a".
  const struct {
    const char* what;
    std::vector<test::FixtureEntry> entries;
    int result;
    std::map<std::string, std::string> tree;
  } cases[] = {
      {"parent and root references onto the sibling",
       {{.name = "../canary/keep.txt", .data = "1"},
        {.name = "/../../Games/canary/keep.txt", .data = "2"},
        {.name = "..\\..\\keep.txt", .data = "3"},
        {.name = "./.././x", .data = "4"}},
       kExtractDone,
       {{"canary", "<folder>"},
        {"canary/keep.txt", "1"},
        {"Games", "<folder>"},
        {"Games/canary", "<folder>"},
        {"Games/canary/keep.txt", "2"},
        {"keep.txt", "3"},
        {"x", "4"}}},
      {"drive letters and network shares",
       {{.name = "C:/canary/keep.txt", .data = "1"},
        {.name = "c:..\\keep.txt", .data = "2"},
        {.name = "\\\\server\\share\\x", .data = "3"}},
       kExtractDone,
       {{"canary", "<folder>"},
        {"canary/keep.txt", "1"},
        {"keep.txt", "2"},
        {"server", "<folder>"},
        {"server/share", "<folder>"},
        {"server/share/x", "3"}}},
      {"links are written as plain files",
       {{.name = "up", .data = "../canary", .unixMode = kLink},
        {.name = "abs", .data = "/etc/passwd", .unixMode = kLink}},
       kExtractDone,
       {{"up", "../canary"}, {"abs", "/etc/passwd"}}},
      {"a link's target cannot be written through",
       {{.name = "up", .data = "../canary", .unixMode = kLink}, {.name = "up/keep.txt", .data = "x"}},
       kExtractFailed,
       {{"up", "../canary"}}},
      {"a link marked as a folder is a folder",
       {{.name = "up/", .data = "", .unixMode = kLink}, {.name = "up/keep.txt", .data = "x"}},
       kExtractDone,
       {{"up", "<folder>"}, {"up/keep.txt", "x"}}},
      {"a file over a folder",
       {{.name = "d/", .data = ""}, {.name = "d/f", .data = "1"}, {.name = "d", .data = "2"}},
       kExtractFailed,
       {{"d", "<folder>"}, {"d/f", "1"}}},
      {"a folder over a file",
       {{.name = "d", .data = "1"}, {.name = "d/f", .data = "2"}},
       kExtractFailed,
       {{"d", "1"}}},
      {"a file named only by dots", {{.name = "./..", .data = "x"}}, kExtractFailed, {}},
      {"a folder named only by separators and dots", {{.name = "/./../", .data = ""}}, kExtractDone, {}},
      {"a NUL in a name", {{.name = std::string("a\0b", 3), .data = "x"}}, kExtractFailed, {}},
      {"a deep path within the limit", {{.name = deepFolder + "f", .data = "deep"}}, kExtractDone, deepTree},
      {"a path beyond PATH_MAX", {{.name = Repeat("d/", PATH_MAX) + "f", .data = "x"}}, kExtractFailed, {}},
      {"the longest name a ZIP holds", {{.name = Repeat("a/", 32'767) + "f", .data = "x"}}, kExtractFailed, {}},
      {"a component beyond NAME_MAX",
       {{.name = "ok", .data = "1"}, {.name = "a/" + std::string(NAME_MAX + 1, 'n'), .data = "x"}},
       kExtractFailed,
       {{"ok", "1"}, {"a", "<folder>"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts without a game folder; the next line overwrites the archive in "7~".
    fs::remove_all(Game());
    test::WriteFile(Archive(), test::MakeZip(c.entries));

    EXPECT_EQ(Extract(), c.result);

    EXPECT_EQ(GameTree(), c.tree);
  }
}

// Changes bytes of a finished archive: its end record (the last 22 bytes) or the
// first central directory record.
void Patch32(std::string& archive, std::size_t at, std::uint32_t value) {
  // Writes the value little-endian, as ZIP stores its integers, with the lowest byte at `at`.
  for (int i = 0; i < 4; ++i) {
    archive[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFFU);
  }
}

void Patch16(std::string& archive, std::size_t at, std::uint16_t value) {
  // Same little-endian order for a 16-bit field.
  archive[at] = static_cast<char>(value & 0xFFU);
  archive[at + 1] = static_cast<char>(value >> 8U);
}

TEST_F(HostileArchiveTest, LyingDirectoriesFailAfterTheEntriesTheyHold) {
  const std::vector<test::FixtureEntry> entries = {{.name = "a", .data = "1"}, {.name = "b", .data = "2"}};
  // A valid two-entry archive; each case patches its own copy.
  const std::string good = test::MakeZip(entries);
  // Without an archive comment the end record is the last 22 bytes, with its fields at fixed
  // offsets: +6 is the disk where the directory starts, +8 and +10 are the entry counts, and +16
  // is the directory's offset.
  const std::size_t end = good.size() - 22;
  // The first central directory record starts at its signature. Its offset +34 holds the entry's
  // starting disk and +42 the offset of the entry's local header.
  const std::size_t directory = good.find("PK\x01\x02");
  // Only the first case extracts anything: with both counts raised to 3, the two real records
  // still extract before the missing third fails. Every other case fails with an empty tree.
  const struct {
    const char* what;
    std::function<void(std::string&)> patch;
    std::map<std::string, std::string> tree;
  } cases[] = {
      {"more entries counted than recorded",
       [&](std::string& a) {
         Patch16(a, end + 8, 3);
         Patch16(a, end + 10, 3);
       },
       {{"a", "1"}, {"b", "2"}}},
      {"the directory past the end of the file", [&](std::string& a) { Patch32(a, end + 16, 1U << 30U); }, {}},
      {"the directory on a disk after the last", [&](std::string& a) { Patch16(a, end + 6, 1); }, {}},
      {"an entry on a volume that does not exist", [&](std::string& a) { Patch16(a, directory + 34, 9); }, {}},
      {"an entry's data past the end of the file", [&](std::string& a) { Patch32(a, directory + 42, 0x7FFFFFFF); }, {}},
      {"an entry's data inside the directory",
       [&](std::string& a) { Patch32(a, directory + 42, static_cast<std::uint32_t>(directory)); },
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(Game());
    // Copying `good` keeps patches from piling up across cases.
    std::string archive = good;
    c.patch(archive);
    test::WriteFile(Archive(), archive);

    EXPECT_EQ(Extract(), kExtractFailed);

    EXPECT_EQ(GameTree(), c.tree);
  }
}

// A split set cut short: each volume is checked before anything is written, and
// data that runs short fails its entry.
TEST_F(HostileArchiveTest, ASplitSetWithAMissingOrShortVolumeFails) {
  std::string filler;
  // Concatenated decimal forms of a wrapping 32-bit product give about 300,000 bytes of varied
  // digits, enough for several 64 KiB volumes.
  for (std::uint32_t i = 0; filler.size() < 300'000; ++i) {
    filler += std::to_string(i * 2654435761U);
  }
  fs::create_directories(temp_ / "source");
  test::WriteFile(temp_ / "source/a.bin", filler);
  // zip stores without compression (-0) and splits at 64 KiB (-s 64k), writing numbered volumes
  // and 7.zip into the temporary folder. The source is then deleted, so only the volumes remain.
  const std::string command = "cd '" + (temp_ / "source").string() + "' && zip -q -0 -r -s 64k '" + Archive().string() +
                              "' . && rm -r '" + (temp_ / "source").string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);  // NOLINT(cert-env33-c): a fixed command line of the test's own
  const fs::path second = Games() / "7~/7.z02";
  // The intact second volume, kept so it can be damaged and later restored.
  const std::string volume = test::ReadFile(second);

  const struct {
    const char* what;
    std::function<void()> damage;
  } cases[] = {
      {"missing", [&] { fs::remove(second); }},
      {"a folder in its place", [&] { fs::create_directory(second); }},
      {"empty", [&] { test::WriteFile(second, ""); }},
      {"cut in half", [&] { test::WriteFile(second, volume.substr(0, volume.size() / 2)); }},
      {"one byte short", [&] { test::WriteFile(second, volume.substr(0, volume.size() - 1)); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(Game());
    // remove_all also clears a folder left by the previous case, so each damage starts from no
    // second volume.
    fs::remove_all(second);
    c.damage();

    EXPECT_EQ(Extract(), kExtractFailed);

    EXPECT_FALSE(fs::exists(Game() / "a.bin"));
  }
  fs::remove_all(second);
  // Restoring the volume and extracting again shows the set itself is sound, so each failure above
  // came from its damage alone.
  test::WriteFile(second, volume);
  EXPECT_EQ(Extract(), kExtractDone);
  EXPECT_EQ(test::ReadFile(Game() / "a.bin"), filler);
}

// Counts what the extraction writes into a named pipe that stands where the
// entry's file goes, so the test sees every byte that would reach the disk.
class PipeCounter {
 public:
  explicit PipeCounter(const fs::path& path) {
    EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
    // O_NONBLOCK lets open succeed before any writer exists. Reads then return 0 while no writer
    // has the pipe open, and fail with EAGAIN while one does but nothing is waiting.
    fd_ = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    EXPECT_GE(fd_, 0);
    // Draining on its own thread keeps the pipe from filling, so the extraction's writes do not
    // stall.
    reader_ = std::thread([this] { Drain(); });
  }
  ~PipeCounter() { Finish(); }
  PipeCounter(const PipeCounter&) = delete;
  PipeCounter& operator=(const PipeCounter&) = delete;

  // Every byte written, once the writer is done.
  std::uint64_t Finish() {
    if (reader_.joinable()) {
      // Only after this flag may a read of 0 end the loop; before it, 0 just means no writer has
      // the pipe open right now.
      writerDone_ = true;
      // After join, count_ is safe to read here. The joinable check lets the destructor call
      // Finish a second time and just return the count.
      reader_.join();
      close(fd_);
    }
    return count_;
  }

 private:
  void Drain() {
    std::vector<char> buffer(1U << 16U);
    for (;;) {
      const ssize_t got = read(fd_, buffer.data(), buffer.size());
      if (got > 0) {
        count_ += static_cast<std::uint64_t>(got);
        continue;
      }
      // Reading 0 once the writer is done means the pipe is empty and closed, so every byte has
      // been counted.
      if (got == 0 && writerDone_) {
        return;
      }
      if (got < 0 && errno != EAGAIN && errno != EINTR) {
        return;
      }
      // Waits up to 10 ms for data instead of spinning on EAGAIN.
      pollfd wait{fd_, POLLIN, 0};
      poll(&wait, 1, 10);
      // With no writer the pipe reads as at its end, so poll can return at once; the extra
      // millisecond keeps this case from spinning.
      if (got == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
  }

  int fd_ = -1;
  // Set by Finish on the test thread and read by Drain, hence atomic.
  std::atomic<bool> writerDone_{false};
  // Touched only by Drain until the join in Finish.
  std::uint64_t count_ = 0;
  std::thread reader_;
};

// 32 MiB of zeros deflate to about 32 KiB. Declared as 4 MiB, the entry must stop
// at 4 MiB: no more than that may ever be written, and the file goes.
TEST_F(HostileArchiveTest, ABombStopsAtItsDeclaredSize) {
  // 4 << 20 = 4,194,304 bytes, an eighth of the 33,554,432 zeros.
  constexpr std::uint64_t kDeclared = 4U << 20U;
  const std::string zeros(32U << 20U, '\0');
  const std::string archive =
      test::MakeZip({{.name = "bomb.bin", .data = zeros, .deflate = true, .declaredSize = kDeclared}});
  // Confirms the zeros really deflated, so a small archive is what expands.
  ASSERT_LT(archive.size(), 200'000U);
  test::WriteFile(Archive(), archive);
  // The pipe is made inside the game folder, so the folder must exist first.
  fs::create_directories(Game());

  PipeCounter pipe(Game() / "bomb.bin");
  EXPECT_EQ(Extract(), kExtractFailed);
  // Called after Extract has returned and the writer has closed, so the count is final.
  const std::uint64_t written = pipe.Finish();

  EXPECT_GT(written, 0U);
  EXPECT_LE(written, kDeclared);
  // The pipe itself is gone along with the failed entry's output.
  EXPECT_FALSE(fs::exists(Game() / "bomb.bin"));
}

}  // namespace
}  // namespace orvanta
