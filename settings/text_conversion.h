#pragma once

#include <string>
#include <string_view>

namespace orvanta {

// Page script works in UTF-16; native texts are UTF-8. A surrogate pair becomes
// one four-byte sequence; a lone surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);
// Invalid UTF-8 sequences become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);

// One Unicode code point as its UTF-8 bytes.
std::string CodePointToUtf8(char32_t codePoint);

// Code pages whose character sets the path conversion knows. Every other code
// page leaves texts unchanged.
inline constexpr int kCodePageGb2312 = 936;
inline constexpr int kCodePageEucKr = 949;
inline constexpr int kCodePageBig5 = 950;

// Converts a narrow text between UTF-8 and the character set of a code page
// (936 "gb2312", 949 "euc-kr", 950 "big5"; any other code page returns the text
// unchanged). Characters without a counterpart are skipped.
std::string Utf8ToCodePage(std::string_view text, int codePage);
std::string CodePageToUtf8(std::string_view text, int codePage);

// The same conversions with the system's code page (the charset of the process
// locale): stored game folders are written in UTF-8 and used as system text.
std::string Utf8ToSystemCodePage(std::string_view text);
std::string SystemCodePageToUtf8(std::string_view text);

}  // namespace orvanta
