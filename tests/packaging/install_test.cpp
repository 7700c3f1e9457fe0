#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "run_command.h"
#include "support/temp_dir.h"

namespace orvanta {
namespace {

namespace fs = std::filesystem;

constexpr std::array<int, 6> kIconSizes = {16, 32, 48, 64, 128, 256};

bool IsExecutable(const fs::path& file) {
  return fs::is_regular_file(file) && (fs::status(file).permissions() & fs::perms::owner_exec) != fs::perms::none;
}

// Width and height from a PNG file's header; zeros when it is no PNG.
std::array<std::uint32_t, 2> PngSize(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::array<unsigned char, 24> head{};
  in.read(reinterpret_cast<char*>(head.data()), head.size());  // NOLINT(cppcoreguidelines-pro-type-reinterpret-cast)
  const std::array<unsigned char, 8> signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (!in || !std::equal(signature.begin(), signature.end(), head.begin())) {
    return {0, 0};
  }
  const auto word = [&](std::size_t at) {
    return (std::uint32_t{head[at]} << 24U) | (std::uint32_t{head[at + 1]} << 16U) |
           (std::uint32_t{head[at + 2]} << 8U) | std::uint32_t{head[at + 3]};
  };
  return {word(16), word(20)};
}

// One install of this build into a temporary prefix, shared by the tests.
class InstallTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    prefix_ = std::make_unique<test::TempDir>();
    install_ =
        test::RunWithoutDisplay(test::Quoted(ORVANTA_CMAKE_COMMAND) + " --install " + test::Quoted(ORVANTA_BUILD_DIR) +
                                " --prefix " + test::Quoted(prefix_->path().string()) + " 2>&1");
  }
  static void TearDownTestSuite() { prefix_.reset(); }

  void SetUp() override { ASSERT_EQ(install_.exitCode, 0) << install_.output; }

  static fs::path Prefix() { return prefix_->path(); }

  // Runs the installed start script with `environment` (assignments for the
  // shell) and `arguments`, without a display.
  static test::CommandResult Start(const std::string& environment, const std::string& arguments = "") {
    return test::RunWithoutDisplay("env -u XDG_DATA_HOME " + environment + " " +
                                   test::Quoted((Prefix() / "bin/orvanta-start").string()) + " " + arguments);
  }

 private:
  static std::unique_ptr<test::TempDir> prefix_;
  static test::CommandResult install_;
};

std::unique_ptr<test::TempDir> InstallTest::prefix_;
test::CommandResult InstallTest::install_;

TEST_F(InstallTest, InstallsClientStartScriptDesktopEntryAndIcons) {
  EXPECT_TRUE(IsExecutable(Prefix() / "bin/orvanta"));
  EXPECT_TRUE(IsExecutable(Prefix() / "bin/orvanta-start"));
  for (const int size : kIconSizes) {
    const std::string name = std::to_string(size) + "x" + std::to_string(size);
    const fs::path icon = Prefix() / "share/icons/hicolor" / name / "apps/orvanta.png";
    const auto expected = static_cast<std::uint32_t>(size);
    EXPECT_EQ(PngSize(icon), (std::array<std::uint32_t, 2>{expected, expected})) << icon;
  }
  // Neither the dev service nor the demo plug-in belongs to the installed client.
  std::vector<std::string> installed;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(Prefix())) {
    if (entry.is_regular_file()) {
      installed.push_back(fs::relative(entry.path(), Prefix()).string());
    }
  }
  EXPECT_EQ(installed.size(), 3 + kIconSizes.size()) << ::testing::PrintToString(installed);
}

TEST_F(InstallTest, DesktopEntryIsValidAndRunsTheInstalledStartScript) {
  const fs::path entry = Prefix() / "share/applications/orvanta.desktop";
  const test::CommandResult validate = test::RunWithoutDisplay("desktop-file-validate " + test::Quoted(entry.string()));
  EXPECT_EQ(validate.exitCode, 0) << validate.output;
  std::ifstream in(entry);
  std::string line;
  std::vector<std::string> keys;
  while (std::getline(in, line)) {
    keys.push_back(line);
  }
  const std::string exec = "Exec=\"" + (Prefix() / "bin/orvanta-start").string() + "\"";
  EXPECT_NE(std::find(keys.begin(), keys.end(), exec), keys.end()) << ::testing::PrintToString(keys);
  EXPECT_NE(std::find(keys.begin(), keys.end(), "Icon=orvanta"), keys.end());
}

// The start script makes the player's working folder, gives it the installed
// service.ini unless it has one, and runs the client there, which ends with -1
// for want of a display.
TEST_F(InstallTest, StartScriptMakesTheWorkingFolderAndStartsTheClient) {
  const test::TempDir home;
  const fs::path installed = Prefix() / "etc/orvanta/service.ini";
  fs::create_directories(installed.parent_path());
  test::WriteFile(installed, "[Service]\r\nServiceBaseUrl=http://127.0.0.1:1\r\n");

  struct Case {
    std::string name;
    std::string environment;
    fs::path folder;
    std::string ownServiceIni;  // in the folder before the start; empty: none
  };
  const std::vector<Case> cases = {
      {"data home", "XDG_DATA_HOME=" + test::Quoted((home / "data").string()), home / "data/orvanta", ""},
      {"home only", "HOME=" + test::Quoted((home / "player").string()), home / "player/.local/share/orvanta", ""},
      {"own service.ini", "XDG_DATA_HOME=" + test::Quoted((home / "kept").string()), home / "kept/orvanta",
       "[Service]\r\nServiceBaseUrl=http://127.0.0.1:2\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.ownServiceIni.empty()) {
      fs::create_directories(c.folder);
      test::WriteFile(c.folder / "service.ini", c.ownServiceIni);
    }
    const test::CommandResult run =
        Start("XDG_RUNTIME_DIR=" + test::Quoted(home.path().string()) + " " + c.environment);
    EXPECT_EQ(run.exitCode, 255);
    EXPECT_TRUE(fs::is_directory(c.folder));
    EXPECT_EQ(test::ReadFile(c.folder / "service.ini"),
              c.ownServiceIni.empty() ? test::ReadFile(installed) : c.ownServiceIni);
  }
  fs::remove_all(installed.parent_path().parent_path());
}

// Arguments reach the client, also when the script is started through a link
// from another folder, as a packager's bin folder might have it.
TEST_F(InstallTest, StartScriptPassesArgumentsThroughALink) {
  const test::TempDir home;
  fs::create_symlink(Prefix() / "bin/orvanta-start", home / "orvanta-start");
  const test::CommandResult run =
      test::RunWithoutDisplay("XDG_DATA_HOME=" + test::Quoted(home.path().string()) + " " +
                              test::Quoted((home / "orvanta-start").string()) + " --version");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output, "orvanta " ORVANTA_PROJECT_VERSION "\n");
  EXPECT_TRUE(fs::is_directory(home / "orvanta"));
}

}  // namespace
}  // namespace orvanta
