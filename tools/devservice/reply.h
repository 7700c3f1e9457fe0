#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/devservice/faults.h"
#include "tools/devservice/json_text.h"

namespace httplib {
struct Response;
}

namespace orvanta::devservice {

// A byte slice of an open file, read on demand so that a volume of any size is
// sent in constant memory.
class FileSource {
 public:
  // Nothing when the file cannot be opened.
  static std::shared_ptr<const FileSource> Open(const std::filesystem::path& path, std::uint64_t offset,
                                                std::uint64_t length);
  ~FileSource();
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;

  [[nodiscard]] std::uint64_t Length() const { return length_; }
  // Reads up to size bytes at position (counted from the slice's start); returns
  // how many were read, 0 at a read error.
  std::size_t Read(std::uint64_t position, char* buffer, std::size_t size) const;

 private:
  FileSource(int fd, std::uint64_t offset, std::uint64_t length) : fd_(fd), offset_(offset), length_(length) {}

  int fd_;
  std::uint64_t offset_;
  std::uint64_t length_;
};

// An answer before it is written: a body in memory, a file slice, or a huge
// JSON object made as it is sent.
struct Reply {
  int status = 200;
  std::string contentType = "application/json";
  std::string body;
  std::shared_ptr<const FileSource> file;
  // Nonzero: the body is kHugeBodyHead, "x" padding and kHugeBodyTail, this
  // many bytes in all, never held in memory.
  std::uint64_t hugeLength = 0;
  std::vector<std::pair<std::string, std::string>> headers;
};

Reply JsonReply(const Json& value, int status = 200);
// {"status": status, "msg": msg}
Reply StatusReply(int status, const std::string& msg);
Reply HtmlReply(int status, const std::string& title, const std::string& text);

// Writes the reply into the response. A close_after fault cuts the body after its
// byte count and closes the connection; a wrong_length fault announces its byte
// count as Content-Length, sends at most that many bytes, and closes the
// connection when the body has fewer.
void Send(const Reply& reply, const std::optional<Fault>& fault, httplib::Response& response);

}  // namespace orvanta::devservice
