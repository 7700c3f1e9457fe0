/*
 * Tests LoadServiceSettings, which reads ServiceBaseUrl, ManifestUrl and SignKey from the Service
 * section and returns either settings or a problem text. The problem names the file and the
 * Section.Key at fault but never echoes the sign key's value.
 */
#include "settings/service_settings.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace orvanta {
namespace {

TEST(ServiceSettings, ReadsTheThreeValues) {
  test::TempDir dir;
  test::WriteFile(dir / "service.ini",
                  "[Service]\r\nServiceBaseUrl=http://127.0.0.1:9000\r\n"
                  "ManifestUrl=http://127.0.0.1:9000/Update/orvanta/UpdateInfo.json\r\n"
                  "SignKey=0123456789abcdef0123456789abcdef\r\n");
  const ServiceSettingsResult result = LoadServiceSettings(dir / "service.ini");
  ASSERT_TRUE(result.settings.has_value()) << result.problem;
  EXPECT_EQ(result.settings->ServiceBaseUrl, "http://127.0.0.1:9000");
  EXPECT_EQ(result.settings->ManifestUrl, "http://127.0.0.1:9000/Update/orvanta/UpdateInfo.json");
  EXPECT_EQ(result.settings->SignKey, "0123456789abcdef0123456789abcdef");
}

TEST(ServiceSettings, ProblemsNameFileAndKeyButNeverTheKeysValue) {
  struct Case {
    const char* text;
    const char* mentions;
  };
  // The sign key is refused when it is missing, in upper-case hex, or short and not hex; a missing
  // base URL and an unclosed section header are refused too.
  const Case cases[] = {
      {"[Service]\nServiceBaseUrl=a\nManifestUrl=b\n", "Service.SignKey"},
      {"[Service]\nServiceBaseUrl=a\nManifestUrl=b\nSignKey=0123456789ABCDEF0123456789ABCDEF\n", "Service.SignKey"},
      {"[Service]\nServiceBaseUrl=a\nManifestUrl=b\nSignKey=secretsecret\n", "Service.SignKey"},
      {"[Service]\nManifestUrl=b\nSignKey=0123456789abcdef0123456789abcdef\n", "Service.ServiceBaseUrl"},
      {"[Service\n", "service.ini"},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    test::WriteFile(dir / "service.ini", c.text);
    const ServiceSettingsResult result = LoadServiceSettings(dir / "service.ini");
    EXPECT_FALSE(result.settings.has_value()) << c.text;
    EXPECT_NE(result.problem.find(c.mentions), std::string::npos) << result.problem;
    EXPECT_NE(result.problem.find("service.ini"), std::string::npos) << result.problem;
    EXPECT_EQ(result.problem.find("secret"), std::string::npos);
    // Covers the start of both hex key values tried above.
    EXPECT_EQ(result.problem.find("0123456789"), std::string::npos);
  }
  // A file that does not exist also gives no settings.
  test::TempDir empty;
  EXPECT_FALSE(LoadServiceSettings(empty / "service.ini").settings.has_value());
}

}  // namespace
}  // namespace orvanta
