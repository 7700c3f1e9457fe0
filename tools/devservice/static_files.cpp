/*
 * Maps URL paths to files under a web root and builds file answers with single-range support.
 * ResolveStaticFile turns a path into a canonical regular file inside the root. ParseRange reads a
 * Range header against the file size. FileReply combines them into a 200, 206 or 416 reply whose
 * bytes come from FileSource. RangeStart reads only the first number of a header, for fault
 * matching.
 */
#include "tools/devservice/static_files.h"

#include <algorithm>
#include <charconv>

namespace orvanta::devservice {
namespace {

std::optional<std::uint64_t> ParseNumber(std::string_view text) {
  std::uint64_t value = 0;
  // Digits only, so "-1", "+1" and " 1" fail, as does any number above 2^64-1.
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

std::string ContentTypeOf(const std::filesystem::path& file) {
  const std::string extension = file.extension().string();
  if (extension == ".html" || extension == ".htm") {
    return "text/html; charset=utf-8";
  }
  if (extension == ".png") {
    return "image/png";
  }
  if (extension == ".json") {
    return "application/json";
  }
  if (extension == ".txt") {
    return "text/plain; charset=utf-8";
  }
  return "application/octet-stream";
}

}  // namespace

RangeRequest ParseRange(std::string_view header, std::uint64_t size) {
  constexpr std::string_view kPrefix = "bytes=";
  // A header not starting with "bytes=", or listing several ranges, counts as no range.
  if (header.substr(0, kPrefix.size()) != kPrefix || header.find(',') != std::string_view::npos) {
    return {};
  }
  const std::string_view rangeText = header.substr(kPrefix.size());
  const std::size_t dash = rangeText.find('-');
  if (dash == std::string_view::npos) {
    return {};
  }
  const std::optional<std::uint64_t> first = ParseNumber(rangeText.substr(0, dash));
  const std::string_view lastText = rangeText.substr(dash + 1);
  const std::optional<std::uint64_t> last = ParseNumber(lastText);
  // The start is absent or unreadable, so this can only be a suffix range.
  if (!first) {
    // A suffix: the last n bytes.
    if (!last || !rangeText.substr(0, dash).empty()) {
      return {};
    }
    if (*last == 0 || size == 0) {
      return {RangeRequest::Kind::kUnsatisfiable};
    }
    // For size 1000, "bytes=-100" gives 900-999, and "bytes=-5000" is clamped to 0-999.
    return {RangeRequest::Kind::kSlice, size - std::min(*last, size), size - 1};
  }
  // An unreadable or backwards end, such as "bytes=5-3", makes the header ignored rather than
  // unsatisfiable.
  if (!lastText.empty() && (!last || *last < *first)) {
    return {};
  }
  if (*first >= size) {
    return {RangeRequest::Kind::kUnsatisfiable};
  }
  // For size 1000, "bytes=100-" and "bytes=100-5000" both give 100-999, while "bytes=1000-" was
  // unsatisfiable above.
  return {RangeRequest::Kind::kSlice, *first, last ? std::min(*last, size - 1) : size - 1};
}

std::optional<std::uint64_t> RangeStart(std::string_view header) {
  constexpr std::string_view kPrefix = "bytes=";
  if (header.substr(0, kPrefix.size()) != kPrefix) {
    return std::nullopt;
  }
  const std::string_view rangeText = header.substr(kPrefix.size());
  // Text after the dash is not checked, so "bytes=5-3,7-9" still yields 5.
  return ParseNumber(rangeText.substr(0, rangeText.find('-')));
}

std::optional<std::filesystem::path> ResolveStaticFile(const std::filesystem::path& root, const std::string& urlPath) {
  namespace fs = std::filesystem;
  if (urlPath.empty() || urlPath.front() != '/') {
    return std::nullopt;
  }
  // lexically_normal folds "a/../b" to "b", so only a ".." that would climb above the root
  // survives, and it is refused.
  const fs::path relative = fs::path(urlPath.substr(1)).lexically_normal();
  for (const fs::path& part : relative) {
    if (part == "..") {
      return std::nullopt;
    }
  }
  std::error_code error;
  // Both the root and the target are resolved through existing symlinks, so the prefix check below
  // compares real locations.
  const fs::path base = fs::canonical(root, error);
  if (error) {
    return std::nullopt;
  }
  fs::path file = fs::weakly_canonical(base / relative, error);
  if (error) {
    return std::nullopt;
  }
  // A folder's index.html is checked only after it is appended, by the regular-file test below.
  if (fs::is_directory(file, error)) {
    file /= "index.html";
  }
  // The file must lie under base component by component, so a symlink leading out of the root
  // fails here even without "..".
  const auto [baseEnd, fileIt] = std::mismatch(base.begin(), base.end(), file.begin(), file.end());
  if (baseEnd != base.end() || !fs::is_regular_file(file, error)) {
    return std::nullopt;
  }
  return file;
}

Reply FileReply(const std::filesystem::path& file, std::string_view rangeHeader, bool ignoreRange) {
  std::error_code error;
  const std::uint64_t size = std::filesystem::file_size(file, error);
  if (error) {
    return HtmlReply(404, "Not found", "The file cannot be read.");
  }
  const RangeRequest range = ignoreRange ? RangeRequest{} : ParseRange(rangeHeader, size);
  if (range.kind == RangeRequest::Kind::kUnsatisfiable) {
    Reply reply = HtmlReply(416, "Range not satisfiable", "The range lies past the end of the file.");
    reply.headers.emplace_back("Content-Range", "bytes */" + std::to_string(size));
    return reply;
  }
  Reply reply;
  reply.contentType = ContentTypeOf(file);
  const bool slice = range.kind == RangeRequest::Kind::kSlice;
  const std::uint64_t first = slice ? range.first : 0;
  // For example, range 100-199 gives length 100.
  const std::uint64_t length = slice ? range.last - range.first + 1 : size;
  reply.file = FileSource::Open(file, first, length);
  // If FileSource::Open yields nothing, the answer is the same 404 as for an unreadable size.
  if (!reply.file) {
    return HtmlReply(404, "Not found", "The file cannot be read.");
  }
  if (slice) {
    reply.status = 206;
    reply.headers.emplace_back("Content-Range", "bytes " + std::to_string(range.first) + "-" +
                                                    std::to_string(range.last) + "/" + std::to_string(size));
  }
  return reply;
}

}  // namespace orvanta::devservice
