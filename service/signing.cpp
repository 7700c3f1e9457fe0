/*
 * Builds request signatures: MakeSign hashes the given values in order with the key appended, and
 * GetMd5WithKey first turns page text from UTF-16 into UTF-8.
 */
#include "service/signing.h"

#include <chrono>

#include "service/md5.h"
#include "settings/text_conversion.h"

namespace orvanta {

std::int64_t TimeStamp() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::string MakeSign(std::string_view signKey, std::initializer_list<std::string_view> values) {
  std::string text;
  // Values are joined with no separator, so for key K the values {"ab", "c"} are hashed as the
  // text "abcK".
  for (const std::string_view value : values) {
    text.append(value);
  }
  text.append(signKey);
  return Md5Hex(text);
}

std::string GetMd5WithKey(std::u16string_view text, std::string_view signKey) {
  return MakeSign(signKey, {Utf16ToUtf8(text)});
}

}  // namespace orvanta
