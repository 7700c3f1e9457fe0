/*
 * Checks what ShellOpen, ShellOpenWebAddress and MayShellOpen hand to the desktop opener, and what
 * they refuse. The fixture puts a script named xdg-open first on PATH that writes its first
 * argument to a file. Each test can then read back exactly what would have been opened, and
 * TearDown restores the saved PATH.
 */
#include "platform/shell_open.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "support/temp_dir.h"

namespace orvanta {
namespace {

// A stand-in xdg-open on PATH that records the one argument it was given.
class ShellOpenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // printf '%s' writes the argument with no trailing newline, so Opened can compare it exactly
    // as given.
    test::WriteFile(bin_ / "xdg-open", "#!/bin/sh\nprintf '%s' \"$1\" > \"" + (out_ / "opened").string() + "\"\n");
    chmod((bin_ / "xdg-open").c_str(), 0755);
    savedPath_ = std::getenv("PATH");
    setenv("PATH", (bin_.path().string() + ":" + savedPath_).c_str(), 1);
  }
  void TearDown() override { setenv("PATH", savedPath_.c_str(), 1); }

  // Waits up to about ten seconds for the script's file to appear, then 20 ms more so the write
  // can finish before it is read.
  std::string Opened() {
    for (int i = 0; i < 1000 && !std::filesystem::exists(out_ / "opened"); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return test::ReadFile(out_ / "opened");
  }

  test::TempDir bin_;
  test::TempDir out_;
  std::string savedPath_;
};

TEST_F(ShellOpenTest, OpensWebAddresses) {
  ASSERT_TRUE(ShellOpen("https://127.0.0.1/news?a=1&b=2"));
  EXPECT_EQ(Opened(), "https://127.0.0.1/news?a=1&b=2");
  std::filesystem::remove(out_ / "opened");
  // The upper-case scheme is accepted and passed on unchanged.
  ASSERT_TRUE(ShellOpenWebAddress("HTTP://127.0.0.1/shop"));
  EXPECT_EQ(Opened(), "HTTP://127.0.0.1/shop");
}

TEST_F(ShellOpenTest, OpensExistingFoldersByAbsolutePath) {
  // Runs from out_, so the relative name resolves there. The leading dash shows the name reaches
  // the opener as an absolute path and not as an option.
  const test::CurrentFolder here(out_.path());
  std::filesystem::create_directory(out_ / "-games");
  ASSERT_TRUE(ShellOpen("-games"));
  EXPECT_EQ(Opened(), (out_ / "-games").string());
}

TEST_F(ShellOpenTest, OpensNothingElse) {
  test::WriteFile(out_ / "file.txt", "x");
  // Every entry point must refuse each of these: empty text, other schemes, control characters,
  // spaces, a leading space, an embedded NUL, a plain file, a missing folder and a word that looks
  // like an option.
  const std::string refused[] = {
      "",
      "file:///etc/passwd",
      "javascript:alert(1)",
      "xdg-open http://x",
      "http://a b",
      "http://a\nb",
      "http://a\tb",
      "https://a\rb",
      "https://a\x7f",
      std::string("http://a\0b", 10),
      "ftp://127.0.0.1/",
      "data:text/html,<script>alert(1)</script>",
      "orvanta://open",
      "steam://run/1",
      " http://a",
      (out_ / "file.txt").string(),
      (out_ / "missing-folder").string(),
      "--help",
  };
  for (const std::string& target : refused) {
    EXPECT_FALSE(MayShellOpen(target)) << target;
    EXPECT_FALSE(ShellOpen(target)) << target;
    EXPECT_FALSE(ShellOpenWebAddress(target)) << target;
  }
  // A folder is for the file browser only.
  EXPECT_FALSE(ShellOpenWebAddress(out_.path().string()));
  // Gives any opener that was wrongly started time to write its file before checking that nothing
  // was opened.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(std::filesystem::exists(out_ / "opened"));
}

}  // namespace
}  // namespace orvanta
