/*
 * Builds replies and writes them into cpp-httplib responses. A plain in-memory body with no fault
 * goes out through set_content. File slices, huge bodies and faulted bodies go through a content
 * provider. The provider shares a BodySource, which keeps the file open for as long as the
 * response needs it, and reads up to 64 KiB per call. Faults change only the announced length and
 * the number of bytes the provider will give.
 */
#include "tools/devservice/reply.h"

#include <fcntl.h>
#include <httplib.h>
#include <unistd.h>

#include <algorithm>
#include <array>

namespace orvanta::devservice {
namespace {

constexpr std::size_t kChunkBytes = std::size_t{64} * 1024;

// The body as the provider sees it: a file slice, a huge made-up object, or a text.
struct BodySource {
  std::shared_ptr<const FileSource> file;
  std::uint64_t hugeLength = 0;
  std::string text;

  [[nodiscard]] std::uint64_t Length() const {
    if (file) {
      return file->Length();
    }
    // A file takes precedence over hugeLength, and hugeLength over text. Send leaves text empty
    // whenever either of the others is set.
    return hugeLength != 0 ? hugeLength : text.size();
  }
  std::size_t Read(std::uint64_t position, char* buffer, std::size_t size) const {
    if (file) {
      return file->Read(position, buffer, size);
    }
    if (hugeLength != 0) {
      return ReadHuge(position, buffer, size);
    }
    const std::size_t count = std::min<std::size_t>(size, text.size() - static_cast<std::size_t>(position));
    std::copy_n(text.data() + position, count, buffer);
    return count;
  }

 private:
  // The body is the head bytes, then 'x' padding, then the tail at the very end. For example, with
  // hugeLength 1000 and a 3-byte tail, tailStart is 997, so position 998 returns the tail's second
  // byte.
  [[nodiscard]] char HugeByte(std::uint64_t position) const {
    if (position < kHugeBodyHead.size()) {
      return kHugeBodyHead[static_cast<std::size_t>(position)];
    }
    const std::uint64_t tailStart = hugeLength - kHugeBodyTail.size();
    return position < tailStart ? 'x' : kHugeBodyTail[static_cast<std::size_t>(position - tailStart)];
  }
  std::size_t ReadHuge(std::uint64_t position, char* buffer, std::size_t size) const {
    const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(size, hugeLength - position));
    for (std::size_t i = 0; i < count; ++i) {
      buffer[i] = HugeByte(position + i);
    }
    return count;
  }
};

}  // namespace

std::shared_ptr<const FileSource> FileSource::Open(const std::filesystem::path& path, std::uint64_t offset,
                                                   std::uint64_t length) {
  // O_CLOEXEC keeps the descriptor out of any program started later. The FileSource owns the
  // descriptor and closes it when the last shared pointer to it is released.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return nullptr;
  }
  return std::shared_ptr<const FileSource>(new FileSource(fd, offset, length));
}

FileSource::~FileSource() {
  ::close(fd_);
}

std::size_t FileSource::Read(std::uint64_t position, char* buffer, std::size_t size) const {
  if (position >= length_) {
    return 0;
  }
  // Reads are clamped to the slice. With length 10000, a request at position 9000 for 65536 bytes
  // reads 1000 bytes, taken from file offset offset_ + 9000.
  const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(size, length_ - position));
  // pread leaves the shared file offset alone, so several responses can read the same FileSource
  // at once.
  const ssize_t count = ::pread(fd_, buffer, wanted, static_cast<off_t>(offset_ + position));
  // Both -1 and end of file come back as 0, which the provider treats as the end of the body.
  return count > 0 ? static_cast<std::size_t>(count) : 0;
}

Reply JsonReply(const Json& value, int status) {
  Reply reply;
  reply.status = status;
  reply.body = JsonText(value);
  return reply;
}

Reply StatusReply(int status, const std::string& msg) {
  // Because Json is ordered, status comes before msg in the text.
  return JsonReply({{"status", status}, {"msg", msg}});
}

Reply HtmlReply(int status, const std::string& title, const std::string& text) {
  Reply reply;
  reply.status = status;
  reply.contentType = "text/html; charset=utf-8";
  // The title appears twice, once in the head and once as the heading.
  reply.body = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + title + "</title></head><body><h1>" +
               title + "</h1><p>" + text + "</p></body></html>\n";
  return reply;
}

void Send(const Reply& reply, const std::optional<Fault>& fault, httplib::Response& response) {
  response.status = reply.status;
  for (const auto& [name, value] : reply.headers) {
    response.set_header(name, value);
  }
  auto source = std::make_shared<BodySource>(
      BodySource{reply.file, reply.hugeLength, reply.file || reply.hugeLength != 0 ? std::string() : reply.body});
  const std::uint64_t length = source->Length();
  std::uint64_t announced = length;
  std::uint64_t sendable = length;
  // For example, with a 25-byte body, close_after 10 sends 10 bytes. wrong_length 100 announces
  // 100 but has only 25 to send, and wrong_length 10 announces and sends 10.
  if (fault && fault->kind == FaultKind::kCloseAfter) {
    sendable = std::min(length, fault->ParamNumber());
  } else if (fault && fault->kind == FaultKind::kWrongLength) {
    announced = fault->ParamNumber();
    sendable = std::min(length, announced);
  } else if (!reply.file && reply.hugeLength == 0) {
    response.set_content(reply.body, reply.contentType);
    return;
  }
  if (announced == 0) {
    // An empty provider would go out without any Content-Length.
    response.set_content("", reply.contentType);
    return;
  }
  response.set_content_provider(static_cast<std::size_t>(announced), reply.contentType,
                                [source, sendable](std::size_t offset, std::size_t asked, httplib::DataSink& sink) {
                                  // Returning false stops the body. With a close_after or
                                  // wrong_length fault, this can happen before the announced
                                  // length has been reached.
                                  if (offset >= sendable) {
                                    return false;
                                  }
                                  // The buffer is allocated fresh on each call, so calls do not
                                  // share any state beyond source.
                                  std::array<char, kChunkBytes> buffer{};
                                  const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(
                                      {std::uint64_t{asked}, sendable - offset, std::uint64_t{buffer.size()}}));
                                  const std::size_t count = source->Read(offset, buffer.data(), wanted);
                                  // A failed read or a failed write also ends the body.
                                  return count > 0 && sink.write(buffer.data(), count);
                                });
}

}  // namespace orvanta::devservice
