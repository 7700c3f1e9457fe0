/*
 * Checks the sealing of short secrets under a key file kept in the user's config folder. The tests
 * cover a round trip, failure on changed, malformed or foreign data, and refusal to use a key file
 * others can read. Each test points XDG_CONFIG_HOME at a fresh temporary folder, so the key is
 * made anew every time.
 */
#include "platform/data_protection.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "support/temp_dir.h"

namespace orvanta {
namespace {

class DataProtectionTest : public ::testing::Test {
 protected:
  void SetUp() override { UseConfig(config_); }
  void TearDown() override { unsetenv("XDG_CONFIG_HOME"); }
  static void UseConfig(const test::TempDir& dir) { setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1); }

  test::TempDir config_;
};

TEST_F(DataProtectionTest, RoundTripsUnderAPrivateRandomKey) {
  const std::string digest = "900150983CD24FB0D6963F7D28E17F72";
  // This first sealing also creates the key file whose mode and path are checked below.
  const std::optional<std::string> sealed = ProtectData(digest);
  ASSERT_TRUE(sealed.has_value());
  // The digest must not appear in clear anywhere in the sealed text.
  EXPECT_EQ(sealed->find(digest), std::string::npos);
  EXPECT_NE(ProtectData(digest), sealed) << "every sealing takes a fresh nonce";
  EXPECT_EQ(UnprotectData(*sealed), digest);

  struct stat info {};
  ASSERT_EQ(stat(DataProtectionKeyPath().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777U, 0600U);
  EXPECT_EQ(DataProtectionKeyPath(), config_.path() / "orvanta" / "data-protection.key");
}

TEST_F(DataProtectionTest, TamperedForeignOrMalformedDataFailsCleanly) {
  const std::string sealed = ProtectData("secret digest").value();
  std::string tampered = sealed;
  // Swaps one character for B or A, whichever differs from it, so the text is always changed.
  tampered[10] = tampered[10] == 'A' ? 'B' : 'A';
  EXPECT_FALSE(UnprotectData(tampered).has_value());
  EXPECT_FALSE(UnprotectData("not base64 !").has_value());
  // Valid base64, but only a few bytes long.
  EXPECT_FALSE(UnprotectData("QUJD").has_value());
  EXPECT_FALSE(UnprotectData("").has_value());

  const test::TempDir otherUser;
  // A second config folder stands for another user. The key from the first folder is not found
  // there, so the earlier sealing must not open.
  UseConfig(otherUser);
  EXPECT_FALSE(UnprotectData(sealed).has_value());
}

TEST_F(DataProtectionTest, AKeyOthersCanReadIsNotUsed) {
  ASSERT_TRUE(ProtectData("x").has_value());
  // Once the key file is group and world readable, sealing fails rather than use it.
  chmod(DataProtectionKeyPath().c_str(), 0644);
  EXPECT_FALSE(ProtectData("x").has_value());
}

}  // namespace
}  // namespace orvanta
