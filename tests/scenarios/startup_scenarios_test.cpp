// Start-up as the player meets it: the first start in an empty folder, a
// self-update with the restart from the update copy, and a language change
// that applies from the next start.
#include <gtest/gtest.h>

#include <boost/property_tree/ptree.hpp>
#include <filesystem>
#include <optional>
#include <string>

#include "service/md5.h"
#include "settings/ini_text.h"
#include "tests/scenarios/scenario_fixture.h"

namespace orvanta::test {
namespace {

namespace fs = std::filesystem;

using StartupScenario = ScenarioTest;

std::optional<std::string> ConfigValue(const fs::path& folder, const std::string& key) {
  const std::optional<boost::property_tree::ptree> ini = ReadIniFile(folder / "config.ini");
  if (!ini) {
    return std::nullopt;
  }
  const boost::optional<std::string> value = ini->get_optional<std::string>(key);
  return value ? std::optional<std::string>(*value) : std::nullopt;
}

TEST_F(StartupScenario, FirstStartInAnEmptyFolderShowsTheUpdatePageThenTheLogin) {
  // The update page stays while the manifest and the catalogue are on their
  // way: each answer waits a while, though not as long as the client waits.
  service_.SetFault({.path = "/Update/orvanta/UpdateInfo.json", .kind = "stall", .number = 7});
  service_.SetFault({.path = "/game/list", .kind = "stall", .number = 7});
  const std::unique_ptr<ClientWindow> window = Open();
  ASSERT_TRUE(window);
  ASSERT_TRUE(window->WaitForPage("update"));
  EXPECT_EQ(window->Text(".msg"), Language(0, "UpdateMsg"));
  EXPECT_TRUE(window->Shown("#progress"));
  EXPECT_EQ(ConfigValue(Work(), "Language.ID"), "0");

  service_.Reset();
  ASSERT_TRUE(window->WaitForPage("login"));
  EXPECT_EQ(window->Text("#enter"), Language(0, "enter"));
  EXPECT_EQ(window->Property("#username", "placeholder"), Quoted(Language(0, "account")));
  EXPECT_EQ(window->Property("#username", "value"), "\"\"");
  EXPECT_EQ(window->Property("#passwd", "value"), "\"\"");
  EXPECT_EQ(window->Property("#remember", "checked"), "false");
  EXPECT_TRUE(window->WaitFor("document.activeElement === document.getElementById('username')"));
  EXPECT_TRUE(window->Shown("#enter"));
  EXPECT_FALSE(window->Shown("#logining"));

  // The start-up read the manifest and the catalogue, and nothing else yet.
  EXPECT_EQ(RequestCount("/Update/orvanta/UpdateInfo.json"), 1);
  EXPECT_EQ(RequestCount("/game/list"), 1);
  EXPECT_EQ(RequestCount("/User/login"), 0);
  EXPECT_FALSE(fs::exists(Work() / "mygamelist.json"));
  EXPECT_TRUE(window->Close());
}

TEST_F(StartupScenario, ASelfUpdateRestartsFromTheUpdateCopyWhichTheNextStartRemoves) {
  // The program in the folder is an older build; the manifest offers the
  // scenario build.
  const fs::path program = Work() / "orvanta";
  const fs::path updateCopy = Work() / "orvanta.Update.bin";
  fs::copy_file(ORVANTA_CLIENT_PATH, program);
  const PublishedBuild published = service_.Publish(ScenarioClient(), {}, "orvanta-next");
  ASSERT_NE(Md5HexOfFile(program), published.md5);

  const pid_t old = Start({}, program);
  // The old build hands over and ends; the new one comes up from the copy.
  EXPECT_EQ(WaitForExit(old), 0);
  const std::unique_ptr<ClientWindow> updated = NextWindow();
  ASSERT_TRUE(updated);
  EXPECT_EQ(updated->Executable(), updateCopy);
  ASSERT_TRUE(updated->WaitForPage("login"));
  EXPECT_EQ(Md5HexOfFile(program), published.md5);
  EXPECT_EQ(Md5HexOfFile(updateCopy), published.md5);
  // The new build is current: the manifest was read twice, the build
  // downloaded by one run only.
  EXPECT_EQ(RequestCount("/Update/orvanta/UpdateInfo.json"), 2);
  EXPECT_EQ(RequestCount("/game/list"), 1);
  EXPECT_TRUE(updated->Close());

  // The next ordinary start runs the replaced program and removes the copy.
  Start({}, program);
  const std::unique_ptr<ClientWindow> next = NextWindow();
  ASSERT_TRUE(next);
  EXPECT_EQ(next->Executable(), program);
  EXPECT_FALSE(fs::exists(updateCopy));
  ASSERT_TRUE(next->WaitForPage("login"));
  EXPECT_TRUE(next->Close());
}

TEST_F(StartupScenario, ALanguageChangeClosesTheProgramAndAppliesFromTheNextStart) {
  const pid_t pid = Start();
  const std::unique_ptr<ClientWindow> first = NextWindow();
  ASSERT_TRUE(first);
  ASSERT_TRUE(first->WaitForPage("login"));
  ASSERT_EQ(first->Text("#enter"), Language(0, "enter"));

  // The selector is no part of the form the player sees; its change event is
  // what choosing a row sends.
  first->Script(
      "const select = document.getElementById('select_language'); select.value = '2';"
      "select.dispatchEvent(new Event('change', {bubbles: true}));");
  const std::optional<MessageBoxTexts> box = first->WaitForMessageBox();
  ASSERT_TRUE(box);
  EXPECT_EQ(box->caption, Language(0, "change-language") + "(" + Language(2, "change-language") + ")");
  EXPECT_EQ(box->text, Language(0, "change-success") + "(" + Language(2, "change-success") + ")");
  EXPECT_EQ(ConfigValue(Work(), "Language.ID"), "2");
  // The page stays in its row until the program ends.
  EXPECT_EQ(first->Text("#enter"), Language(0, "enter"));
  EXPECT_TRUE(first->Dismiss());
  EXPECT_TRUE(first->WaitForEnd());
  EXPECT_EQ(WaitForExit(pid), 0);

  const std::unique_ptr<ClientWindow> second = Open();
  ASSERT_TRUE(second);
  ASSERT_TRUE(second->WaitForPage("login"));
  EXPECT_EQ(second->Text("#enter"), Language(2, "enter"));
  EXPECT_EQ(second->Text("#create"), Language(2, "create"));
  EXPECT_EQ(second->Property("#username", "placeholder"), Quoted(Language(2, "account")));
  EXPECT_EQ(second->Script("return document.getElementById('select_language').value"), "\"2\"");
  EXPECT_TRUE(second->Close());
}

}  // namespace
}  // namespace orvanta::test
