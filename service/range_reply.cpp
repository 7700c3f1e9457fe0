/*
 * Judges, header line by header line, whether a ranged HTTP reply delivers exactly the requested
 * bytes. libcurl hands each line to RangeReplyHeader, which feeds TakeHeaderLine. A status line
 * restarts the judgement, and a Content-Range line is checked against first, last and total. The
 * blank line that closes a final reply then decides through Accepted.
 */
#include "service/range_reply.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace orvanta {
namespace {

std::string_view Trim(std::string_view text) {
  // Trimming also strips the CR LF that ends each header line.
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())) != 0) {
    text.remove_prefix(1);
  }
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())) != 0) {
    text.remove_suffix(1);
  }
  return text;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
         });
}

// Reads a decimal number from the front of `text` and drops it from there.
bool TakeNumber(std::string_view& text, std::uint64_t& number) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // The unsigned parse refuses any sign, and a number too big for 64 bits fails as out of range.
  if (error != std::errc() || end == text.data()) {
    return false;
  }
  text.remove_prefix(static_cast<std::size_t>(end - text.data()));
  return true;
}

bool TakeChar(std::string_view& text, char expected) {
  if (text.empty() || text.front() != expected) {
    return false;
  }
  text.remove_prefix(1);
  return true;
}

// "HTTP/1.1 206 Partial Content" gives 206; anything unreadable gives 0.
int StatusOf(std::string_view line) {
  const std::size_t space = line.find(' ');
  if (space == std::string_view::npos) {
    return 0;
  }
  std::string_view rest = line.substr(space + 1);
  std::uint64_t status = 0;
  if (!TakeNumber(rest, status) || status > 999) {
    return 0;
  }
  return static_cast<int>(status);
}

// "bytes F-L/T", where T may be "*" for a length the server does not state.
bool RangeMatches(std::string_view value, std::uint64_t first, std::uint64_t last, std::uint64_t total) {
  constexpr std::string_view kUnit = "bytes ";
  if (!StartsWithNoCase(value, kUnit)) {
    return false;
  }
  value.remove_prefix(kUnit.size());
  std::uint64_t gotFirst = 0;
  std::uint64_t gotLast = 0;
  if (!TakeNumber(value, gotFirst) || !TakeChar(value, '-') || !TakeNumber(value, gotLast) || !TakeChar(value, '/')) {
    return false;
  }
  if (gotFirst != first || gotLast != last) {
    return false;
  }
  if (value == "*") {
    return true;
  }
  std::uint64_t gotTotal = 0;
  return TakeNumber(value, gotTotal) && value.empty() && gotTotal == total;
}

bool IsFinalStatus(int status) {
  // Status 0, 1xx and 3xx count as interim, because another header block follows, such as a
  // continue or a followed redirect.
  return status >= 200 && (status < 300 || status >= 400);
}

}  // namespace

RangeReply::RangeReply(std::uint64_t first, std::uint64_t last, std::uint64_t total)
    : first_(first), last_(last), total_(total) {}

bool RangeReply::TakeHeaderLine(std::string_view line) {
  line = Trim(line);
  constexpr std::string_view kContentRange = "content-range:";
  if (line.empty()) {
    // Returning false makes RangeReplyHeader return 0, and libcurl aborts before any body is
    // written.
    return !IsFinalStatus(status_) || Accepted();
  }
  if (StartsWithNoCase(line, "HTTP/")) {
    status_ = StatusOf(line);
    // A new status line forgets any Content-Range from an earlier block.
    rangeMatches_ = false;
  } else if (StartsWithNoCase(line, kContentRange)) {
    rangeMatches_ = RangeMatches(Trim(line.substr(kContentRange.size())), first_, last_, total_);
  }
  return true;
}

bool RangeReply::Accepted() const {
  if (status_ == 206) {
    return rangeMatches_;
  }
  // A plain 200 carries the whole file, so it is accepted only when the whole file was asked for,
  // for example first 0, last 999 and total 1000.
  return status_ == 200 && first_ == 0 && last_ + 1 == total_;
}

std::size_t RangeReplyHeader(char* data, std::size_t size, std::size_t count, void* record) {
  auto* reply = static_cast<RangeReply*>(record);
  const std::size_t bytes = size * count;
  return reply->TakeHeaderLine(std::string_view(data, bytes)) ? bytes : 0;
}

}  // namespace orvanta
