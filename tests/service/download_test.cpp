/*
 * Tests DownLoad::Download against a local server that answers byte ranges by hand and can break
 * the rules on demand. Each test builds a RangeFileServer from a Behaviour and downloads into a
 * temporary folder as v.bin. It then checks four things: the Range headers the server logged, the
 * files left behind (only v.bin on success, the five v.bin.partN segments on failure), the
 * progress reports gathered in Reports, and the stop byte. The server's mutex guards the state
 * that httplib's handler threads share.
 */
#include "service/download.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "local_server.h"
#include "service/segment_files.h"
#include "support/temp_dir.h"

namespace orvanta {
namespace {

namespace fs = std::filesystem;

// The seed is fixed, so every run and every test gets the same pseudo-random bytes; each draw
// keeps only its low byte.
std::string RandomBytes(std::size_t size) {
  std::mt19937 generator(12345);
  std::string bytes(size, '\0');
  for (char& byte : bytes) {
    byte = static_cast<char>(generator() & 0xFFU);
  }
  return bytes;
}

// These are ways of answering a ranged GET wrongly. The tests below expect each of them to fail
// the download, except a plain 200 when the only range is the whole file.
enum class Misbehaviour {
  None,
  IgnoreRanges,  // 200 with the whole file
  ErrorPage,     // 500 with an HTML page
  WrongRange,    // 206 with the file's first bytes, labelled as such, whatever was asked
  Overlong,      // 206 with the right label, but more bytes than the range
  Short,         // 206 with the right label, but a byte too few
};

// A default-built Behaviour serves correctly with a known size. failingFirst is matched against a
// range's start offset, not a segment index, and failures counts down on each match: with failures
// = 2, the first two requests for that range break off and the third completes.
struct Behaviour {
  Misbehaviour misbehaviour = Misbehaviour::None;
  bool sizeKnown = true;             // false: HEAD answers carry no length
  std::uint64_t failingFirst = 0;    // the range starting here breaks off halfway ...
  int failures = 0;                  // ... this many times
  bool holdAfterFirstBlock = false;  // each range sends one block, then waits for Release()
};

// Serves one file at /file: HEAD with its length and GET with one byte range, the
// ranges answered by this server itself so that it can misbehave on demand.
class RangeFileServer {
 public:
  RangeFileServer(std::string content, Behaviour behaviour) : content_(std::move(content)), behaviour_(behaviour) {
    // cpp-httplib cuts answers to the request's Range by itself; this server
    // answers ranges on its own, right or wrong.
    local_.server().set_pre_routing_handler([](const httplib::Request& req, httplib::Response&) {
      // The hook receives the request as const, hence the const_cast. Returning Unhandled lets
      // routing go on to the /file handler.
      const_cast<httplib::Request&>(req).ranges.clear();
      return httplib::Server::HandlerResponse::Unhandled;
    });
    // HEAD requests reach this GET route as well, which is why Serve checks the method.
    local_.server().Get("/file", [this](const httplib::Request& req, httplib::Response& res) { Serve(req, res); });
    local_.Start();
  }
  // Releasing here wakes any handler still waiting in Provide, so none is left waiting out its 60
  // seconds.
  ~RangeFileServer() { Release(); }
  RangeFileServer(const RangeFileServer&) = delete;
  RangeFileServer& operator=(const RangeFileServer&) = delete;

  [[nodiscard]] std::string Url() const { return local_.Url("/file"); }

  // Once set, the flag stays set: waiting transfers wake, and later first blocks pass without
  // waiting.
  void Release() {
    const std::lock_guard lock(mutex_);
    released_ = true;
    releasedChanged_.notify_all();
  }

  // The Range headers of the GET requests, sorted.
  std::vector<std::string> Ranges() {
    const std::lock_guard lock(mutex_);
    std::vector<std::string> sorted = ranges_;
    // Sorting makes the list comparable whichever segment's request arrived first.
    std::sort(sorted.begin(), sorted.end());
    return sorted;
  }

  // Each size probe is a HEAD request, so this is the probe count.
  int Heads() {
    const std::lock_guard lock(mutex_);
    return heads_;
  }

 private:
  void Serve(const httplib::Request& req, httplib::Response& res) {
    if (req.method == "HEAD") {
      ServeHead(res);
      return;
    }
    std::uint64_t first = 0;
    std::uint64_t last = 0;
    bool breakOff = false;
    {
      const std::lock_guard lock(mutex_);
      const std::string range = req.get_header_value("Range");
      ranges_.push_back(range);
      // Every Range header is logged before it is checked, even a malformed one. For 13 bytes,
      // bytes=8-12 passes, while bytes=8-13 gets 416 with no body because last must stay below 13.
      if (std::sscanf(range.c_str(), "bytes=%lu-%lu", &first, &last) != 2 || last < first || last >= content_.size()) {
        res.status = 416;
        return;
      }
      // The failure is consumed under the same lock as the logging, so two concurrent requests for
      // the failing range cannot both take the last remaining failure.
      if (first == behaviour_.failingFirst && behaviour_.failures > 0) {
        --behaviour_.failures;
        breakOff = true;
      }
    }
    // The range is inclusive: bytes=8-12 gives a length of 5.
    const std::size_t length = last - first + 1;
    const std::string range = std::to_string(first) + "-" + std::to_string(last);
    const std::string total = std::to_string(content_.size());
    // Misbehaviours answer at once and ignore breakOff and holding.
    switch (behaviour_.misbehaviour) {
      // The status stays at its default 200, and the body is the whole file.
      case Misbehaviour::IgnoreRanges:
        res.set_content(content_, "application/octet-stream");
        return;
      case Misbehaviour::ErrorPage:
        res.status = 500;
        res.set_content("<html><body>500 Internal Server Error</body></html>", "text/html");
        return;
      // The label and the bytes agree, both starting at 0, so only the offset is wrong. For
      // bytes=8-12 of 13 bytes, it sends bytes 0-4/13 with the first five bytes.
      case Misbehaviour::WrongRange:
        res.status = 206;
        res.set_header("Content-Range", "bytes 0-" + std::to_string(length - 1) + "/" + total);
        res.set_content(content_.substr(0, length), "application/octet-stream");
        return;
      case Misbehaviour::Overlong:
        res.status = 206;
        res.set_header("Content-Range", "bytes " + range + "/" + total);
        res.set_content(content_.substr(first, length) + std::string(4096, 'x'), "application/octet-stream");
        return;
      case Misbehaviour::Short:
        res.status = 206;
        res.set_header("Content-Range", "bytes " + range + "/" + total);
        // The label still claims the full range while the body is one byte short of it.
        res.set_content(content_.substr(first, length - 1), "application/octet-stream");
        return;
      case Misbehaviour::None:
        break;
    }
    // The correct answer streams through Provide so that a transfer can break off or hold. The
    // provider's offset counts from the range start, hence first + offset.
    res.status = 206;
    res.set_header("Content-Range", "bytes " + range + "/" + total);
    res.set_content_provider(length, "application/octet-stream",
                             [this, first, breakOff](std::size_t offset, std::size_t size, httplib::DataSink& sink) {
                               return Provide(first + offset, size, breakOff, sink);
                             });
  }

  void ServeHead(httplib::Response& res) {
    {
      const std::lock_guard lock(mutex_);
      ++heads_;
    }
    // Only the declared length matters here, since a HEAD answer carries no body.
    if (behaviour_.sizeKnown) {
      res.set_content_provider(content_.size(), "application/octet-stream",
                               [](std::size_t, std::size_t, httplib::DataSink&) { return false; });
    } else {
      // A chunked answer has no Content-Length, so the client learns no size from it.
      res.set_chunked_content_provider("application/octet-stream", [](std::size_t, httplib::DataSink& sink) {
        sink.done();
        return true;
      });
    }
  }

  // Sends `size` bytes of the file from `from` in blocks; a breaking transfer
  // stops halfway and drops the connection.
  bool Provide(std::size_t from, std::size_t size, bool breakOff, httplib::DataSink& sink) {
    // A 1 MiB file split in five gives 209715-byte ranges, which take 13 blocks: 12 full ones and
    // 13107 bytes.
    constexpr std::size_t kBlock = 16 * 1024;
    // A breaking transfer stops at half: a 209715-byte range sends 104857 bytes, short of its
    // declared length.
    const std::size_t end = breakOff ? from + size / 2 : from + size;
    bool firstBlock = true;
    for (std::size_t at = from; at < end; at += kBlock) {
      if (!sink.write(content_.data() + at, std::min(kBlock, end - at))) {
        return false;
      }
      // Only the first block waits, so a held transfer has delivered exactly one block when
      // progress first rises. The wait ends on Release or after 60 seconds.
      if (firstBlock && behaviour_.holdAfterFirstBlock) {
        std::unique_lock lock(mutex_);
        releasedChanged_.wait_for(lock, std::chrono::seconds(60), [this] { return released_; });
      }
      firstBlock = false;
    }
    // Returning false after a break-off aborts the response, which drops the connection.
    return !breakOff;
  }

  std::string content_;
  // This is a copy whose failures count down, so each case needs its own server.
  Behaviour behaviour_;
  // The mutex guards ranges_, heads_, released_ and behaviour_.failures against httplib's handler
  // threads.
  std::mutex mutex_;
  std::condition_variable releasedChanged_;
  bool released_ = false;
  std::vector<std::string> ranges_;
  int heads_ = 0;
  // local_ is declared last, so it is destroyed first, while the fields its handlers use still
  // exist.
  test::LocalServer local_;
};

// Every report the progress worker made; read after Download has returned.
struct Reports {
  // Each entry is a (received, total) pair, in the order the reports arrived.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> seen;

  // The callback captures this, so Reports must outlive the Download call.
  ProgressCallback Callback() {
    return [this](std::uint64_t received, std::uint64_t total) { seen.emplace_back(received, total); };
  }
  // An empty list passes too, so this check alone does not prove that any report was made.
  [[nodiscard]] bool NeverPastTotal() const {
    return std::all_of(seen.begin(), seen.end(), [](const auto& report) { return report.first <= report.second; });
  }
};

// Folders count as entries too, which the folder-target test relies on.
std::vector<std::string> FilesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// These are the segment files a failed download leaves in place.
const std::vector<std::string> kAllSegments = {"v.bin.part0", "v.bin.part1", "v.bin.part2", "v.bin.part3",
                                               "v.bin.part4"};

// 13 / 5 gives 2 bytes per segment. The first four segments take 0-1 through 6-7, and the last
// takes the remaining 8-12, five bytes. On success the stop byte ends at 1.
TEST(DownLoad, ThirteenBytesComeInFiveRangesTheLastTakingTheRemainder) {
  const std::string content = "0123456789abc";
  RangeFileServer server(content, {});
  test::TempDir dir;
  std::atomic<std::uint8_t> stop{0};
  DownLoad download;

  EXPECT_TRUE(download.Download(&stop, server.Url(), dir / "v.bin", nullptr));
  EXPECT_EQ(server.Ranges(),
            (std::vector<std::string>{"bytes=0-1", "bytes=2-3", "bytes=4-5", "bytes=6-7", "bytes=8-12"}));
  EXPECT_EQ(test::ReadFile(dir / "v.bin"), content);
  EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"v.bin"});
  EXPECT_EQ(stop.load(), 1);
}

// 6 MiB + 7 does not divide by five, so the last segment is longer. Every report carries the whole
// size as its total, and received never falls.
TEST(DownLoad, SeveralMebibytesArriveWholeWithRisingProgress) {
  const std::string content = RandomBytes(6 * 1024 * 1024 + 7);
  RangeFileServer server(content, {});
  test::TempDir dir;
  std::atomic<std::uint8_t> stop{0};
  Reports reports;
  DownLoad download;

  EXPECT_TRUE(download.Download(&stop, server.Url(), dir / "v.bin", reports.Callback()));
  EXPECT_TRUE(test::ReadFile(dir / "v.bin") == content);
  EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"v.bin"});
  EXPECT_TRUE(reports.NeverPastTotal());
  for (std::size_t i = 0; i < reports.seen.size(); ++i) {
    EXPECT_EQ(reports.seen[i].second, content.size());
    if (i > 0) {
      EXPECT_GE(reports.seen[i].first, reports.seen[i - 1].first);
    }
  }
}

// The old file is four times longer, so exact equality shows that no tail of it survives.
TEST(DownLoad, AnExistingLongerTargetIsReplacedWhole) {
  const std::string content = RandomBytes(64 * 1024 + 3);
  RangeFileServer server(content, {});
  test::TempDir dir;
  test::WriteFile(dir / "v.bin", std::string(256 * 1024, 'x'));
  std::atomic<std::uint8_t> stop{0};
  DownLoad download;

  EXPECT_TRUE(download.Download(&stop, server.Url(), dir / "v.bin", nullptr));
  EXPECT_TRUE(test::ReadFile(dir / "v.bin") == content);
  EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"v.bin"});
}

// Download fails when the target is a folder: the folder is left as it was, and all five segments
// stay beside it.
TEST(DownLoad, ATargetThatIsAFolderFailsAndKeepsTheSegments) {
  const std::string content = RandomBytes(1000);
  RangeFileServer server(content, {});
  test::TempDir dir;
  fs::create_directory(dir / "v.bin");
  std::atomic<std::uint8_t> stop{0};
  DownLoad download;

  EXPECT_FALSE(download.Download(&stop, server.Url(), dir / "v.bin", nullptr));
  std::vector<std::string> expected = kAllSegments;
  expected.insert(expected.begin(), "v.bin");
  EXPECT_EQ(FilesIn(dir.path()), expected);
  EXPECT_TRUE(fs::is_directory(dir / "v.bin"));
}

// With 1 MiB, segmentLength is 209715, so the third range is bytes=419430-629144. It is asked for
// exactly three times, each time from its first byte. Two failures leave the third attempt to
// succeed; three exhaust the attempts.
TEST(DownLoad, ASegmentIsTriedThreeTimesEachFromItsFirstByte) {
  const std::string content = RandomBytes(1024 * 1024);
  const std::uint64_t segmentLength = content.size() / 5;
  const std::string thirdRange =
      "bytes=" + std::to_string(2 * segmentLength) + "-" + std::to_string(3 * segmentLength - 1);

  struct Case {
    int failures;
    bool succeeds;
  };
  for (const Case c : {Case{2, true}, Case{3, false}}) {
    SCOPED_TRACE(c.failures);
    Behaviour behaviour;
    behaviour.failingFirst = 2 * segmentLength;
    behaviour.failures = c.failures;
    RangeFileServer server(content, behaviour);
    test::TempDir dir;
    std::atomic<std::uint8_t> stop{0};
    DownLoad download;

    EXPECT_EQ(download.Download(&stop, server.Url(), dir / "v.bin", nullptr), c.succeeds);
    const std::vector<std::string> ranges = server.Ranges();
    EXPECT_EQ(std::count(ranges.begin(), ranges.end(), thirdRange), 3);
    if (c.succeeds) {
      EXPECT_TRUE(test::ReadFile(dir / "v.bin") == content);
      EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"v.bin"});
    } else {
      EXPECT_EQ(FilesIn(dir.path()), kAllSegments);
    }
  }
}

// Three HEAD probes without a length: no GET is sent, no file is created, progress is never
// reported, and the stop byte stays 0.
TEST(DownLoad, NoSizeAfterThreeProbesCreatesNothing) {
  Behaviour behaviour;
  behaviour.sizeKnown = false;
  RangeFileServer server("0123456789abc", behaviour);
  test::TempDir dir;
  std::atomic<std::uint8_t> stop{0};
  bool called = false;
  DownLoad download;

  EXPECT_FALSE(
      download.Download(&stop, server.Url(), dir / "v.bin", [&](std::uint64_t, std::uint64_t) { called = true; }));
  EXPECT_EQ(server.Heads(), 3);
  EXPECT_TRUE(server.Ranges().empty());
  EXPECT_TRUE(FilesIn(dir.path()).empty());
  EXPECT_FALSE(called);
  EXPECT_EQ(stop.load(), 0);
}

// The segment files are still created even though no request goes out.
TEST(DownLoad, StopByteSetBeforeTheCallCutsEveryAttempt) {
  RangeFileServer server(RandomBytes(64 * 1024), {});
  test::TempDir dir;
  std::atomic<std::uint8_t> stop{1};
  bool called = false;
  DownLoad download;

  EXPECT_FALSE(
      download.Download(&stop, server.Url(), dir / "v.bin", [&](std::uint64_t, std::uint64_t) { called = true; }));
  EXPECT_FALSE(called);
  // A raised stop byte ends each attempt before its request goes out.
  EXPECT_EQ(server.Ranges().size(), 0U);
  EXPECT_EQ(FilesIn(dir.path()), kAllSegments);
}

TEST(DownLoad, StopByteSetInTheMiddleEndsTheDownloadAndKeepsTheSegments) {
  Behaviour behaviour;
  behaviour.holdAfterFirstBlock = true;
  const std::string content = RandomBytes(1024 * 1024);
  RangeFileServer server(content, behaviour);
  test::TempDir dir;
  std::atomic<std::uint8_t> stop{0};
  Reports reports;
  DownLoad download;

  // The caller's side sets the stop byte from its progress callback, as the install
  // job does on pause; then the held transfers deliver their next block.
  const bool done =
      download.Download(&stop, server.Url(), dir / "v.bin", [&](std::uint64_t received, std::uint64_t total) {
        reports.seen.emplace_back(received, total);
        // Waiting for received > 0 places the stop after at least one block has landed, so it hits
        // transfers already under way.
        if (received > 0) {
          stop = 1;
          // Release lets every held transfer go on to its next block instead of waiting out its 60
          // seconds.
          server.Release();
        }
      });
  EXPECT_FALSE(done);
  EXPECT_EQ(FilesIn(dir.path()), kAllSegments);
  EXPECT_TRUE(reports.NeverPastTotal());
}

TEST(DownLoad, AServerThatDoesNotAnswerTheRangeFailsInsteadOfWritingAWrongFile) {
  struct Case {
    Misbehaviour misbehaviour;
    const char* name;
    // For these cases the five segment files exist but hold zero bytes.
    bool nothingStored;  // refused at its headers, before any byte reached a segment file
  };
  const Case cases[] = {
      {Misbehaviour::IgnoreRanges, "ignores ranges", true},
      {Misbehaviour::ErrorPage, "error page", true},
      {Misbehaviour::WrongRange, "wrong range", false},
      {Misbehaviour::Overlong, "overlong", false},
      {Misbehaviour::Short, "short", false},
  };
  // Each range is far shorter than the whole file, so a 200 carrying the whole file cannot pass
  // for a range.
  const std::string content = RandomBytes(256 * 1024 + 3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Behaviour behaviour;
    behaviour.misbehaviour = c.misbehaviour;
    RangeFileServer server(content, behaviour);
    test::TempDir dir;
    std::atomic<std::uint8_t> stop{0};
    Reports reports;
    DownLoad download;

    EXPECT_FALSE(download.Download(&stop, server.Url(), dir / "v.bin", reports.Callback()));
    // The target never appears for any of these answers.
    EXPECT_FALSE(fs::exists(dir / "v.bin"));
    EXPECT_TRUE(reports.NeverPastTotal());
    if (c.nothingStored) {
      for (const std::string& name : kAllSegments) {
        EXPECT_EQ(fs::file_size(dir / name), 0U) << name;
      }
    }
  }
}

TEST(DownLoad, FilesShorterThanFiveBytesComeInOneRange) {
  struct Case {
    std::string content;
    Misbehaviour misbehaviour;
  };
  // A plain 200 is the whole file here, so a server that ignores ranges serves too.
  const Case cases[] = {
      {"xyz", Misbehaviour::None},
      {"xyz", Misbehaviour::IgnoreRanges},
      {"q", Misbehaviour::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content + (c.misbehaviour == Misbehaviour::None ? " ranged" : " whole"));
    Behaviour behaviour;
    behaviour.misbehaviour = c.misbehaviour;
    RangeFileServer server(c.content, behaviour);
    test::TempDir dir;
    std::atomic<std::uint8_t> stop{0};
    Reports reports;
    DownLoad download;

    EXPECT_TRUE(download.Download(&stop, server.Url(), dir / "v.bin", reports.Callback()));
    // For "xyz" the one range is bytes=0-2; for "q" it is bytes=0-0.
    EXPECT_EQ(server.Ranges(), std::vector<std::string>{"bytes=0-" + std::to_string(c.content.size() - 1)});
    EXPECT_EQ(test::ReadFile(dir / "v.bin"), c.content);
    EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"v.bin"});
    EXPECT_TRUE(reports.NeverPastTotal());
  }
}

}  // namespace
}  // namespace orvanta
