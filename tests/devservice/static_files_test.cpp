// Archive volumes, icons and pages: HEAD, whole files and single byte ranges.

#include <gtest/gtest.h>

#include <array>
#include <thread>

#include "service/md5.h"
#include "service_client.h"
#include "support/dev_service.h"

namespace orvanta::test {
namespace {

// Volume reads the second split volume straight from the data folder, as the reference the served
// bytes are compared with.
class StaticFilesTest : public ::testing::Test {
 protected:
  std::string Volume() const { return ReadFile(service_.DataDir() / "www/clients/12/12.z02"); }

  DevService service_;
  ServiceClient client_{service_};
};

TEST_F(StaticFilesTest, HeadReportsTheLengthWithoutABody) {
  const auto head = client_.Http().Head("/clients/12/12.z02");
  ASSERT_TRUE(head);
  EXPECT_EQ(head->status, 200);
  EXPECT_EQ(head->get_header_value("Content-Length"), std::to_string(Volume().size()));
  // HEAD must report the full length in Content-Length but send no body.
  EXPECT_TRUE(head->body.empty());
}

TEST_F(StaticFilesTest, WholeFileWithoutRange) {
  const auto whole = client_.Http().Get("/clients/12/12.z02");
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->status, 200);
  EXPECT_FALSE(whole->has_header("Content-Range"));
  EXPECT_EQ(whole->body, Volume());
}

// Each header is paired with the inclusive range it should give. "bytes=-7" means the last 7
// bytes, and an open end runs to the last byte. An end past the file is cut to size-1: with size
// 1000, "bytes=100-2000" gives "bytes 100-999/1000".
TEST_F(StaticFilesTest, SingleRangesAnswer206WithContentRange) {
  const std::string volume = Volume();
  const std::uint64_t size = volume.size();
  const struct {
    std::string header;
    std::uint64_t first;
    std::uint64_t last;
  } cases[] = {
      {"bytes=0-9", 0, 9},
      {"bytes=1000-1000", 1000, 1000},
      {"bytes=" + std::to_string(size - 5) + "-", size - 5, size - 1},
      {"bytes=-7", size - 7, size - 1},
      {"bytes=100-" + std::to_string(size * 2), 100, size - 1},
  };
  for (const auto& c : cases) {
    const auto answer = client_.Http().Get("/clients/12/12.z02", {{"Range", c.header}});
    ASSERT_TRUE(answer) << c.header;
    EXPECT_EQ(answer->status, 206) << c.header;
    EXPECT_EQ(answer->get_header_value("Content-Range"),
              "bytes " + std::to_string(c.first) + "-" + std::to_string(c.last) + "/" + std::to_string(size))
        << c.header;
    // The length is last-first+1 because both ends are inclusive.
    EXPECT_EQ(answer->body, volume.substr(c.first, c.last - c.first + 1)) << c.header;
  }
}

TEST_F(StaticFilesTest, ARangePastTheEndIsNotSatisfiable) {
  const std::string size = std::to_string(Volume().size());
  // The first byte asked for is at offset size, one past the last byte, so nothing can be served.
  const auto answer = client_.Http().Get("/clients/12/12.z02", {{"Range", "bytes=" + size + "-"}});
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 416);
  EXPECT_EQ(answer->get_header_value("Content-Range"), "bytes */" + size);
}

TEST_F(StaticFilesTest, SeveralRangesGetTheWholeFile) {
  // A list of ranges is answered with the whole file and status 200, not a multipart answer.
  const auto answer = client_.Http().Get("/clients/12/12.z02", {{"Range", "bytes=0-1,4-5"}});
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200);
  EXPECT_EQ(answer->body, Volume());
}

TEST_F(StaticFilesTest, FiveConcurrentRangesRebuildTheVolume) {
  const std::string volume = Volume();
  // Integer division leaves the remainder to the last part: size 1003 gives segments of 200, and
  // part 4 runs 800 to 1002.
  const std::uint64_t segment = volume.size() / 5;
  std::array<std::string, 5> parts;
  // Zero-initialised, so a thread whose request failed leaves 0 and fails the 206 check.
  std::array<int, 5> statuses{};
  std::vector<std::thread> threads;
  for (std::size_t k = 0; k < 5; ++k) {
    // k is captured by value so each thread keeps its own index. Each thread calls Http and so
    // uses its own connection.
    threads.emplace_back([&, k] {
      const std::uint64_t first = k * segment;
      const std::uint64_t last = k == 4 ? volume.size() - 1 : first + segment - 1;
      const auto answer = client_.Http().Get(
          "/clients/12/12.z02", {{"Range", "bytes=" + std::to_string(first) + "-" + std::to_string(last)}});
      if (answer) {
        statuses[k] = answer->status;
        parts[k] = answer->body;
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  std::string joined;
  for (std::size_t k = 0; k < 5; ++k) {
    EXPECT_EQ(statuses[k], 206) << k;
    joined += parts[k];
  }
  EXPECT_EQ(Md5Hex(joined), Md5Hex(volume));
}

TEST_F(StaticFilesTest, PathsOutsideTheWebRootAreRefused) {
  // Plain and percent-encoded ".." paths must all get 404, and no answer may contain the sign key.
  for (const char* path : {"/../service.ini", "/clients/../../service.ini", "/%2e%2e/service.ini",
                           "/clients/%2E%2E/%2E%2E/accounts.json"}) {
    const auto answer = client_.Http().Get(path);
    ASSERT_TRUE(answer) << path;
    EXPECT_EQ(answer->status, 404) << path;
    EXPECT_EQ(answer->body.find(service_.SignKey()), std::string::npos) << path;
  }
  const auto missing = client_.Http().Get("/clients/12/12.z09");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404);
}

TEST_F(StaticFilesTest, AFolderAnswersWithItsIndexPage) {
  // A trailing-slash folder path is served as its index page, as UTF-8 HTML.
  const auto page = client_.Http().Get("/games/12/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
  EXPECT_NE(page->body.find("Star Harbor"), std::string::npos);
}

}  // namespace
}  // namespace orvanta::test
