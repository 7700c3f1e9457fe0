#include "service/signing.h"

#include <gtest/gtest.h>

#include "service/md5.h"

namespace orvanta {
namespace {

constexpr const char* kKey = "0123456789abcdef0123456789abcdef";

TEST(MakeSign, SignsTheValuesInOrderFollowedByTheKey) {
  // game/add of game 9 at time 1700000000 signs "9", then the time, then the key.
  EXPECT_EQ(MakeSign(kKey, {"9", "1700000000"}), Md5Hex(std::string("91700000000") + kKey));
  EXPECT_NE(MakeSign(kKey, {"9", "1700000000"}), MakeSign(kKey, {"9", "1700000001"}));
  EXPECT_EQ(MakeSign(kKey, {}), Md5Hex(kKey));
}

TEST(TimeStamp, IsSecondsSince1970) {
  const std::int64_t now = TimeStamp();
  EXPECT_GT(now, 1'700'000'000);
  EXPECT_EQ(std::to_string(now).size(), 10U);
}

TEST(GetMd5WithKey, SignsTheUtf8BytesOfThePageText) {
  // "é" (U+00E9) and "😀" (U+1F600, a surrogate pair in UTF-16).
  const std::u16string text = u"a\u00e9\U0001F600";
  EXPECT_EQ(GetMd5WithKey(text, kKey), Md5Hex(std::string("a\xC3\xA9\xF0\x9F\x98\x80") + kKey));
}

}  // namespace
}  // namespace orvanta
