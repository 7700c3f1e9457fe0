/*
 * Tests LoadStartupSettings, SaveLogin and ChangeLanguage on a config.ini in a temporary folder.
 * The fixture points XDG_CONFIG_HOME at a second temporary folder for each test and clears it
 * afterwards. Files are written with CRLF line ends and a blank line after each section, while
 * reading also accepts bare LF.
 */
#include "settings/config_file.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/data_protection.h"
#include "support/temp_dir.h"

namespace orvanta {
namespace {

// A plain upper-case hex digest, the legacy form of the Passwd value.
constexpr const char* kDigest = "90DAD17FCFF9DC007EECF3757E79146E";

class ConfigFileTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("XDG_CONFIG_HOME", keys_.path().c_str(), 1); }
  void TearDown() override { unsetenv("XDG_CONFIG_HOME"); }

  void WriteConfig(const std::string& text) { test::WriteFile(dir_ / "config.ini", text); }
  std::string Config() { return test::ReadFile(dir_ / "config.ini"); }

  test::TempDir keys_;
  test::TempDir dir_;
};

TEST_F(ConfigFileTest, FirstStartCreatesTheLanguageSectionAndReadsDefaults) {
  const StartupSettings settings = LoadStartupSettings(dir_.path());
  EXPECT_EQ(Config(), "[Language]\r\nID=0\r\n\r\n");
  EXPECT_EQ(settings.LanguageId, 0);
  EXPECT_FALSE(settings.RememberLogin);
  EXPECT_EQ(settings.UserName, "");
  EXPECT_EQ(settings.PasswordDigest, "");
  EXPECT_FALSE(settings.IsCyberbar);
}

TEST_F(ConfigFileTest, UserSectionIsReadAllOrNothing) {
  struct Case {
    const char* text;
    int language;
    bool remember;
    const char* name;
    const char* digest;
  };
  // Save must be 1 or true and both Name and Passwd must be present, or all three User values fall
  // back to defaults. An empty or unreadable Passwd keeps Save and Name with an empty digest. A
  // non-numeric ID or a repeated Language section gives language 0.
  const Case cases[] = {
      {"[Language]\nID=3\n", 3, false, "", ""},
      {"[Language]\nID=1\n[User]\nSave=1\nName=player\nPasswd=90DAD17FCFF9DC007EECF3757E79146E\n", 1, true, "player",
       kDigest},
      {"[Language]\nID=1\n[User]\nSave=true\nName=player\nPasswd=\n", 1, true, "player", ""},
      {"[Language]\nID=1\n[User]\nSave=yes\nName=player\nPasswd=90DAD17FCFF9DC007EECF3757E79146E\n", 1, false, "", ""},
      {"[Language]\nID=1\n[User]\nSave=1\nName=player\n", 1, false, "", ""},
      {"[Language]\nID=x2\n", 0, false, "", ""},
      {"[Language]\nID=9\n", 9, false, "", ""},
      {"[Language]\nID=2\n[Language]\nID=3\n", 0, false, "", ""},
      {"[User]\nSave=1\nName=player\nPasswd=not-base64!\n", 0, true, "player", ""},
  };
  for (const Case& c : cases) {
    WriteConfig(c.text);
    const StartupSettings settings = LoadStartupSettings(dir_.path());
    EXPECT_EQ(settings.LanguageId, c.language) << c.text;
    EXPECT_EQ(settings.RememberLogin, c.remember) << c.text;
    EXPECT_EQ(settings.UserName, c.name) << c.text;
    EXPECT_EQ(settings.PasswordDigest, c.digest) << c.text;
  }
}

TEST_F(ConfigFileTest, LoginSaveProtectsTheDigestAndALegacyPlainDigestIsRewrittenProtected) {
  WriteConfig("[Language]\nID=2\n[User]\nSave=1\nName=player\nPasswd=90DAD17FCFF9DC007EECF3757E79146E\n");
  StartupSettings settings = LoadStartupSettings(dir_.path());
  ASSERT_EQ(settings.PasswordDigest, kDigest);

  ASSERT_TRUE(SaveLogin(dir_.path(), true, settings.UserName, settings.PasswordDigest));
  const std::string text = Config();
  EXPECT_EQ(text.find(kDigest), std::string::npos);
  // rfind at position 0 is a prefix check: the sections are rewritten with CRLF, Save becomes
  // true, and Passwd holds a protected form in place of the hex digest.
  EXPECT_EQ(text.rfind("[Language]\r\nID=2\r\n\r\n[User]\r\nSave=true\r\nName=player\r\nPasswd=", 0), 0U) << text;
  EXPECT_EQ(LoadStartupSettings(dir_.path()).PasswordDigest, kDigest);

  // Saving with remember off blanks Passwd even though a digest is passed.
  ASSERT_TRUE(SaveLogin(dir_.path(), false, "player", kDigest));
  EXPECT_EQ(Config(), "[Language]\r\nID=2\r\n\r\n[User]\r\nSave=false\r\nName=player\r\nPasswd=\r\n\r\n");
}

TEST_F(ConfigFileTest, WithoutAKeyTheDigestIsNeverWrittenInTheClear) {
  setenv("XDG_CONFIG_HOME", "/proc/no-such-place", 1);
  unsetenv("HOME");
  // With XDG_CONFIG_HOME unusable and HOME unset, SaveLogin still succeeds but keeps the digest
  // out of the file.
  ASSERT_TRUE(SaveLogin(dir_.path(), true, "player", kDigest));
  EXPECT_EQ(Config().find(kDigest), std::string::npos);
}

TEST_F(ConfigFileTest, LanguageChangeKeepsTheUserSection) {
  WriteConfig("[Language]\r\nID=0\r\n\r\n[User]\r\nSave=true\r\nName=p\r\nPasswd=abc\r\n\r\n");
  // Only ID changes; the User section, whose values are not checked here, is kept byte for byte.
  ASSERT_TRUE(ChangeLanguage(dir_.path(), 5));
  EXPECT_EQ(Config(), "[Language]\r\nID=5\r\n\r\n[User]\r\nSave=true\r\nName=p\r\nPasswd=abc\r\n\r\n");
}

TEST_F(ConfigFileTest, AnyCyberbarFileTurnsOnTheCafeEdition) {
  struct Case {
    const char* text;
    int id;
  };
  // The mere presence of cyberbar.ini is enough, even empty or with an unclosed header; its ID is
  // read when present, else it is 0.
  for (const Case& c : {Case{"", 0}, Case{"[Cyberbar]\nID=12\n", 12}, Case{"[Cyberbar\n", 0}}) {
    test::WriteFile(dir_ / "cyberbar.ini", c.text);
    const StartupSettings settings = LoadStartupSettings(dir_.path());
    EXPECT_TRUE(settings.IsCyberbar) << c.text;
    EXPECT_EQ(settings.CyberbarId, c.id) << c.text;
  }
}

}  // namespace
}  // namespace orvanta
