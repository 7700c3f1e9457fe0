#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "run_command.h"
#include "support/temp_dir.h"

namespace orvanta {
namespace {

// "--help" and "--version" answer without a display, before the client would
// give up for want of one, and take no single-instance mark: no lock file
// appears in the client's runtime folder.
TEST(Switches, AnswerOnStandardOutputWithoutDisplayOrInstanceMark) {
  const test::TempDir runtime;
  struct Case {
    std::string arguments;
    std::vector<std::string> expected;  // parts of the output
  };
  const std::vector<Case> cases = {
      {"--version", {"orvanta " ORVANTA_PROJECT_VERSION "\n"}},
      {"--help", {"Usage: orvanta", "-debug", "-update", "--help", "--version", "service.ini"}},
      {"-update x --version", {"orvanta " ORVANTA_PROJECT_VERSION "\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const test::CommandResult run =
        test::RunWithoutDisplay("XDG_RUNTIME_DIR=" + test::Quoted(runtime.path().string()) + " " +
                                test::Quoted(ORVANTA_CLIENT_PATH) + " " + c.arguments);
    EXPECT_EQ(run.exitCode, 0);
    for (const std::string& part : c.expected) {
      EXPECT_NE(run.output.find(part), std::string::npos) << run.output;
    }
  }
  EXPECT_TRUE(std::filesystem::is_empty(runtime.path()));
}

}  // namespace
}  // namespace orvanta
