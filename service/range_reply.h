#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace orvanta {

// Watches the header lines of one ranged transfer and tells whether the answer
// carries exactly the requested bytes: 206 with the matching Content-Range, or
// 200 when the range is the whole file. Anything else (an error page, a server
// that ignores ranges, a shifted range) is not data for the segment.
class RangeReply {
 public:
  RangeReply(std::uint64_t first, std::uint64_t last, std::uint64_t total);

  // Takes one header line as libcurl delivers it, line end included. Each status
  // line starts a new answer, since redirects are followed. False when the line
  // ends the headers of a final answer that is not accepted.
  bool TakeHeaderLine(std::string_view line);

  // True when the headers seen so far end in an answer with the requested bytes.
  [[nodiscard]] bool Accepted() const;

 private:
  std::uint64_t first_;
  std::uint64_t last_;
  std::uint64_t total_;
  int status_ = 0;
  bool rangeMatches_ = false;
};

// libcurl header callback; `record` is a RangeReply. At the end of a final
// answer's headers it aborts the transfer (returns 0) unless the answer is
// accepted, so no byte of a wrong answer reaches the segment file.
std::size_t RangeReplyHeader(char* data, std::size_t size, std::size_t count, void* record);

}  // namespace orvanta
