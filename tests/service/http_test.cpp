#include "service/http.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "local_server.h"
#include "service/form_text.h"
#include "support/temp_dir.h"

namespace orvanta {
namespace {

// Compresses the whole text in one deflate call with Z_FINISH, and throws if zlib cannot start or
// the stream does not reach its end.
std::string Gzip(const std::string& text) {
  z_stream stream{};
  // 15 + 16: a gzip wrapper around the deflate stream.
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2");
  }
  // deflateBound is the worst-case output size, so the single Z_FINISH call has room to reach
  // Z_STREAM_END instead of stopping short.
  std::string packed(deflateBound(&stream, static_cast<uLong>(text.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(packed.data());
  stream.avail_out = static_cast<uInt>(packed.size());
  const int result = deflate(&stream, Z_FINISH);
  // Trimmed before the result check so that deflateEnd below runs on both the success and the
  // throwing path.
  packed.resize(stream.total_out);
  deflateEnd(&stream);
  if (result != Z_STREAM_END) {
    throw std::runtime_error("deflate");
  }
  return packed;
}

// Serves `body` but drops the connection halfway through it.
void SendHalfAndBreak(httplib::Response& res, const std::string& body) {
  // Announces the full size but writes only half, e.g. 32768 of 65536 bytes, then returns false to
  // abort, so the client receives fewer bytes than announced.
  res.set_content_provider(body.size(), "application/octet-stream",
                           [body](std::size_t, std::size_t, httplib::DataSink& sink) {
                             // body is copied into the lambda because the provider runs after this
                             // function has returned.
                             sink.write(body.data(), body.size() / 2);
                             return false;
                           });
}

TEST(HttpGet, FollowsARedirectToTheFinalBody) {
  test::LocalServer local;
  local.server().Get("/old", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/new"); });
  local.server().Get("/new", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("{\"status\":1}", "application/json");
  });
  local.Start();

  std::string answer;
  EXPECT_TRUE(HttpGet(local.Url("/old"), answer));
  EXPECT_EQ(answer, "{\"status\":1}");
}

TEST(HttpGet, DecodesAGzipAnswer) {
  const std::string text(100'000, 'x');
  test::Seen<std::string> acceptEncoding;
  test::LocalServer local;
  local.server().Get("/packed", [&](const httplib::Request& req, httplib::Response& res) {
    acceptEncoding.Set(req.get_header_value("Accept-Encoding"));
    res.set_header("Content-Encoding", "gzip");
    res.set_content(Gzip(text), "application/octet-stream");
  });
  local.Start();

  std::string answer;
  EXPECT_TRUE(HttpGet(local.Url("/packed"), answer));
  EXPECT_NE(acceptEncoding.Get().find("gzip"), std::string::npos);
  EXPECT_EQ(answer, text);
}

// A non-2xx status is not a failure: HttpGet returns true with whatever body came, even an empty
// one.
TEST(HttpGet, HandsBackTheBodyWhateverTheStatus) {
  struct Case {
    const char* path;
    int status;
    std::string body;
  };
  const Case cases[] = {
      {"/empty", 200, ""},
      {"/error", 500, "<html><body>Internal Server Error</body></html>"},
      {"/missing", 404, "<html>not here</html>"},
  };
  test::LocalServer local;
  for (const Case& c : cases) {
    // The reference to c stays valid because cases is declared before local, so the server and its
    // handlers are destroyed first.
    local.server().Get(c.path, [&c](const httplib::Request&, httplib::Response& res) {
      res.status = c.status;
      res.set_content(c.body, "text/html");
    });
  }
  local.Start();

  for (const Case& c : cases) {
    std::string answer = "stale";
    EXPECT_TRUE(HttpGet(local.Url(c.path), answer)) << c.path;
    EXPECT_EQ(answer, c.body) << c.path;
  }
}

// Every attempt breaks mid-body, so HttpGet gives up, clears the answer and has asked exactly
// kHttpAttempts times.
TEST(HttpGet, GivesUpWithAnEmptyAnswerAfterThreeBrokenTransfers) {
  const std::string body(64 * 1024, 'b');
  std::atomic<int> requests{0};
  test::LocalServer local;
  local.server().Get("/broken", [&](const httplib::Request&, httplib::Response& res) {
    ++requests;
    SendHalfAndBreak(res, body);
  });
  local.Start();

  std::string answer = "stale";
  EXPECT_FALSE(HttpGet(local.Url("/broken"), answer));
  EXPECT_EQ(answer, "");
  EXPECT_EQ(requests.load(), kHttpAttempts);
}

TEST(HttpGet, KeepsOnlyTheBodyOfTheAttemptThatCompleted) {
  const std::string body(64 * 1024, 'c');
  std::atomic<int> requests{0};
  test::LocalServer local;
  local.server().Get("/flaky", [&](const httplib::Request&, httplib::Response& res) {
    if (++requests == 1) {
      SendHalfAndBreak(res, body);
    } else {
      res.set_content(body, "application/octet-stream");
    }
  });
  local.Start();

  std::string answer;
  EXPECT_TRUE(HttpGet(local.Url("/flaky"), answer));
  // The answer is body alone, so the half from the broken first attempt was dropped; two requests
  // mean no further try after a success.
  EXPECT_EQ(answer, body);
  EXPECT_EQ(requests.load(), 2);
}

TEST(HttpRequests, UnreachableServerGivesAnEmptyAnswerAndNoSize) {
  const test::ClosedPort closed;
  std::string answer = "stale";
  EXPECT_FALSE(HttpGet(closed.Url("/x"), answer));
  EXPECT_EQ(answer, "");
  answer = "stale";
  EXPECT_FALSE(HttpPost(closed.Url("/x"), "a=1", answer));
  EXPECT_EQ(answer, "");
  // 0 is also the result for a reachable answer that has no length, so this value does not set
  // failure apart.
  EXPECT_EQ(GetRemoteFileSize(closed.Url("/x")), 0U);
}

TEST(HttpGet, RefusesAnswersLargerThanTheBound) {
  const std::string atBound(kMaxAnswerBytes, 'a');
  const std::string overBound(kMaxAnswerBytes + 1, 'a');
  // A small compressed answer that expands past the bound: the bound counts
  // decoded bytes.
  const std::string bomb = Gzip(std::string(kMaxAnswerBytes + 1024, '\0'));
  std::atomic<int> refusedRequests{0};
  test::LocalServer local;
  local.server().Get("/at", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(atBound, "application/octet-stream");
  });
  local.server().Get("/over", [&](const httplib::Request&, httplib::Response& res) {
    ++refusedRequests;
    res.set_content(overBound, "application/octet-stream");
  });
  local.server().Get("/bomb", [&](const httplib::Request&, httplib::Response& res) {
    ++refusedRequests;
    res.set_header("Content-Encoding", "gzip");
    res.set_content(bomb, "application/octet-stream");
  });
  local.Start();

  std::string answer;
  EXPECT_TRUE(HttpGet(local.Url("/at"), answer));
  EXPECT_EQ(answer.size(), kMaxAnswerBytes);
  for (const char* path : {"/over", "/bomb"}) {
    answer = "stale";
    EXPECT_FALSE(HttpGet(local.Url(path), answer)) << path;
    EXPECT_EQ(answer, "") << path;
  }
  // Two refused routes times kHttpAttempts requests each: an answer over the bound is retried like
  // a broken transfer.
  EXPECT_EQ(refusedRequests.load(), 2 * kHttpAttempts);
}

TEST(HttpPost, SendsTheFormWithItsValuesPercentEncoded) {
  test::Seen<httplib::Request> seen;
  test::LocalServer local;
  local.server().Post("/User/login", [&](const httplib::Request& req, httplib::Response& res) {
    seen.Set(req);
    res.set_content("{\"status\":1}", "application/json");
  });
  local.Start();

  const std::string body =
      FormText({{"account", "a&b=c d"}, {"password", "X+Y"}, {"_time", "1700000000"}, {"sign", "0A1B"}});
  std::string answer;
  EXPECT_TRUE(HttpPost(local.Url("/User/login"), body, answer));
  EXPECT_EQ(answer, "{\"status\":1}");

  const httplib::Request received = seen.Get();
  // Each value is encoded byte by byte: & becomes %26, = becomes %3D, a space becomes %20 rather
  // than +, and + becomes %2B.
  EXPECT_EQ(received.body, "account=a%26b%3Dc%20d&password=X%2BY&_time=1700000000&sign=0A1B");
  EXPECT_EQ(received.get_header_value("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(received.get_header_value("User-Agent"), "libcurl-agent/1.0");
  // Four parameters, since the & and = inside the account value were encoded and so split off no
  // extra pairs.
  EXPECT_EQ(received.params.size(), 4U);
  EXPECT_EQ(received.get_param_value("account"), "a&b=c d");
  EXPECT_EQ(received.get_param_value("password"), "X+Y");
}

// GetRemoteFileSize sends HEAD and returns the announced length, including one past 32 bits, or 0
// when a chunked answer has none.
TEST(GetRemoteFileSize, ReadsTheLengthOfAHeadAnswerOrGivesZero) {
  constexpr std::uint64_t kLarge = 5'000'000'000;  // past 32 bits
  test::Seen<std::string> method;
  test::LocalServer local;
  local.server().Get("/volume.z01", [&](const httplib::Request& req, httplib::Response& res) {
    method.Set(req.method);
    res.set_content_provider(kLarge, "application/octet-stream",
                             [](std::size_t, std::size_t, httplib::DataSink&) { return false; });
  });
  local.server().Get("/unsized", [](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("application/octet-stream", [](std::size_t, httplib::DataSink& sink) {
      sink.done();
      return true;
    });
  });
  local.Start();

  EXPECT_EQ(GetRemoteFileSize(local.Url("/volume.z01")), kLarge);
  EXPECT_EQ(method.Get(), "HEAD");
  EXPECT_EQ(GetRemoteFileSize(local.Url("/unsized")), 0U);
}

// FileSinkWrite writes and counts size times count bytes; once stop is non-zero it still writes
// and counts the block but returns 0, which ends the transfer.
TEST(FileSinkWrite, WritesAndCountsEveryBlockButStopsTheTransferOnceTheStopByteIsSet) {
  test::TempDir dir;
  std::FILE* file = std::fopen((dir / "segment").c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::atomic<std::uint64_t> received{0};
  std::atomic<std::uint8_t> stop{0};
  FileSink sink{file, &received, &stop};

  char first[] = "first";
  EXPECT_EQ(FileSinkWrite(first, 1, 5, &sink), 5U);
  stop = 1;
  char second[] = "second";
  // 2 * 3 = 6 bytes are written, so received reaches 5 + 6 = 11, yet 0 comes back.
  EXPECT_EQ(FileSinkWrite(second, 2, 3, &sink), 0U);
  std::fclose(file);

  EXPECT_EQ(received.load(), 11U);
  EXPECT_EQ(test::ReadFile(dir / "segment"), "firstsecond");
}

// Unreserved characters pass through; every other byte, % and each byte of a multi-byte character
// included, becomes % and two upper-case hex digits, while the separators between pairs are kept.
TEST(FormText, JoinsPairsInOrderAndEncodesOnlyTheValues) {
  EXPECT_EQ(PercentEncode("AZaz09-._~"), "AZaz09-._~");
  EXPECT_EQ(PercentEncode("a&b=c d+/%?\xC3\xA9"), "a%26b%3Dc%20d%2B%2F%25%3F%C3%A9");
  EXPECT_EQ(PercentEncode(std::string("\0\n", 2)), "%00%0A");
  EXPECT_EQ(FormText({{"token", "t=1&x=2"}, {"game_id", "9"}}), "token=t%3D1%26x%3D2&game_id=9");
  EXPECT_EQ(FormText({}), "");
}

}  // namespace
}  // namespace orvanta
