/*
 * Tests conversion between UTF-8 and the GB2312, EUC-KR and Big5 code pages, the mapping of locale
 * charset names to Windows code page numbers, and conversion between UTF-16 and UTF-8. Code pages
 * other than those three pass text through unchanged, and characters without a counterpart are
 * dropped rather than replaced.
 */
#include "settings/text_conversion.h"

#include <gtest/gtest.h>

#include "platform/code_page.h"

namespace orvanta {
namespace {

TEST(CodePageConversion, ChineseFolderNameBecomesGb2312AndBack) {
  const std::string utf8 = "D:/\xE6\xB8\xB8\xE6\x88\x8F";  // D:/游戏
  const std::string gb2312 = "D:/\xD3\xCE\xCF\xB7";
  EXPECT_EQ(Utf8ToCodePage(utf8, kCodePageGb2312), gb2312);
  EXPECT_EQ(CodePageToUtf8(gb2312, kCodePageGb2312), utf8);
}

TEST(CodePageConversion, KoreanAndTraditionalChineseRoundTrip) {
  const std::string korean = "\xEA\xB2\x8C\xEC\x9E\x84";   // 게임
  const std::string chinese = "\xE9\x81\x8A\xE6\x88\xB2";  // 遊戲
  EXPECT_EQ(CodePageToUtf8(Utf8ToCodePage(korean, kCodePageEucKr), kCodePageEucKr), korean);
  EXPECT_EQ(Utf8ToCodePage(chinese, kCodePageBig5), "\xB9\x43\xC0\xB8");
  EXPECT_EQ(CodePageToUtf8(Utf8ToCodePage(chinese, kCodePageBig5), kCodePageBig5), chinese);
}

TEST(CodePageConversion, OtherCodePagesPassTextsThroughUnchanged) {
  const std::string text = "/home/p/Spi\xC3\xA9le";
  // 1252 and 65001 are not among the converted pages, so the bytes come back unchanged.
  EXPECT_EQ(Utf8ToCodePage(text, 1252), text);
  EXPECT_EQ(CodePageToUtf8(text, 65001), text);
}

// The four-byte character has no GB2312 form and is dropped, which leaves "ab".
TEST(CodePageConversion, CharactersWithoutCounterpartAreSkipped) {
  EXPECT_EQ(Utf8ToCodePage("a\xF0\x9F\x98\x80"
                           "b",
                           kCodePageGb2312),
            "ab");
}

TEST(CodePageOfCharset, MapsTheLocaleCharsets) {
  EXPECT_EQ(CodePageOfCharset("GB2312"), 936);
  EXPECT_EQ(CodePageOfCharset("gbk"), 936);
  EXPECT_EQ(CodePageOfCharset("EUC-KR"), 949);
  EXPECT_EQ(CodePageOfCharset("BIG5"), 950);
  EXPECT_EQ(CodePageOfCharset("UTF-8"), 65001);
  // An unknown charset name and a null pointer both give 0.
  EXPECT_EQ(CodePageOfCharset("ANSI_X3.4-1968"), 0);
  EXPECT_EQ(CodePageOfCharset(nullptr), 0);
}

TEST(Utf16Conversion, SurrogatePairsBecomeOneSequenceAndLoneOnesAreReplaced) {
  EXPECT_EQ(Utf16ToUtf8(u"\U0001F600"), "\xF0\x9F\x98\x80");
  // A lone high surrogate becomes U+FFFD, which is three bytes in UTF-8.
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, static_cast<char16_t>(0xD800))), "\xEF\xBF\xBD");
  EXPECT_EQ(Utf8ToUtf16("\xF0\x9F\x98\x80"
                        "\xC3\xA9"),
            u"\U0001F600\u00e9");
  // Overlong input gives one U+FFFD for each bad byte.
  EXPECT_EQ(Utf8ToUtf16("\xC0\xAF"), u"\uFFFD\uFFFD");
}

}  // namespace
}  // namespace orvanta
