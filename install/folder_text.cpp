#include "install/folder_text.h"

#include "settings/text_conversion.h"

namespace orvanta {

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

}  // namespace

std::optional<std::string> PercentDecode(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      decoded.push_back(' ');
    } else if (c != '%') {
      decoded.push_back(c);
    } else {
      // A "%" needs two more characters: for "a%4", i + 2 equals the size, so the text is rejected
      // instead of read past its end.
      if (i + 2 >= text.size()) {
        return std::nullopt;
      }
      const int high = HexValue(text[i + 1]);
      const int low = HexValue(text[i + 2]);
      if (high < 0 || low < 0) {
        return std::nullopt;
      }
      // "%41" gives 4 * 16 + 1 = 65, pushed as one byte.
      decoded.push_back(static_cast<char>(high * 16 + low));
      i += 2;
    }
  }
  return decoded;
}

std::optional<std::string> PrepareFolderText(std::string_view utf8Folder) {
  const std::optional<std::string> decoded = PercentDecode(utf8Folder);
  if (!decoded) {
    return std::nullopt;
  }
  std::string folder = Utf8ToSystemCodePage(*decoded);
  constexpr std::string_view kFilePrefix = "file://";
  if (folder.compare(0, kFilePrefix.size(), kFilePrefix) == 0) {
    folder.erase(0, kFilePrefix.size());
  }
  return folder;
}

}  // namespace orvanta
