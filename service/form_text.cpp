/*
 * Builds the text of service requests from name/value pairs, percent-encoding each value byte by
 * byte.
 */
#include "service/form_text.h"

namespace orvanta {
namespace {

bool IsUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

}  // namespace

std::string PercentEncode(std::string_view value) {
  static constexpr char kHexDigits[] = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(value.size());
  for (const char ch : value) {
    const auto c = static_cast<unsigned char>(ch);
    if (IsUnreserved(c)) {
      encoded.push_back(ch);
    } else {
      encoded.push_back('%');
      // The high and low four bits each index the digit table. A space (0x20) becomes "%20".
      encoded.push_back(kHexDigits[c >> 4U]);
      encoded.push_back(kHexDigits[c & 0x0FU]);
    }
  }
  return encoded;
}

std::string FormText(std::initializer_list<std::pair<std::string_view, std::string_view>> fields) {
  std::string text;
  // Names are appended as given, unencoded. An empty list gives empty text.
  for (const auto& [name, value] : fields) {
    if (!text.empty()) {
      text.push_back('&');
    }
    text.append(name);
    text.push_back('=');
    text.append(PercentEncode(value));
  }
  return text;
}

}  // namespace orvanta
