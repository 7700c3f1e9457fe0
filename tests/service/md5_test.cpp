/*
 * Checks that Md5Hex gives upper-case hex and turns empty input into empty text. It also checks
 * that Md5HexOfFile, which reads in blocks of kMd5FileBlockBytes, matches Md5Hex of the whole
 * content at exactly the block size and at one byte past it.
 */
#include "service/md5.h"

#include <gtest/gtest.h>

#include <string>

#include "support/temp_dir.h"

namespace orvanta {
namespace {

TEST(Md5Hex, DigestsAreUpperCaseHexAndEmptyTextGivesEmptyText) {
  EXPECT_EQ(Md5Hex("abc"), "900150983CD24FB0D6963F7D28E17F72");
  EXPECT_EQ(Md5Hex("The quick brown fox jumps over the lazy dog"), "9E107D9D372BB6826BD81D3542A419D6");
  EXPECT_EQ(Md5Hex(""), "");
}

TEST(Md5HexOfFile, FileOfExactlyOneBlockEqualsTheDigestOfItsBytes) {
  test::TempDir dir;
  std::string bytes(kMd5FileBlockBytes, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<char>((i * 7919U) >> 3U);
  }
  test::WriteFile(dir / "block", bytes);
  test::WriteFile(dir / "block-and-one", bytes + "x");
  EXPECT_EQ(Md5HexOfFile(dir / "block"), Md5Hex(bytes));
  EXPECT_EQ(Md5HexOfFile(dir / "block-and-one"), Md5Hex(bytes + "x"));
}

TEST(Md5HexOfFile, MissingFileGivesEmptyTextAndEmptyFileTheStandardDigest) {
  test::TempDir dir;
  test::WriteFile(dir / "empty", "");
  // Unlike Md5Hex(""), an empty file yields a real digest; only a missing file yields empty text.
  EXPECT_EQ(Md5HexOfFile(dir / "missing"), "");
  EXPECT_EQ(Md5HexOfFile(dir / "empty"), "D41D8CD98F00B204E9800998ECF8427E");
}

}  // namespace
}  // namespace orvanta
