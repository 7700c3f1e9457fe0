/*
 * Checks that the bridge functions registered for a Dialog answer from the program's state and its
 * settings file. No page is involved and no service is reachable: NoPage answers nothing, and the
 * dialog points at port 1 on the loopback address.
 */
#include "library/bridge_functions.h"

#include <gtest/gtest.h>

#include <string>

#include "service/signing.h"
#include "settings/config_file.h"
#include "support/temp_dir.h"

namespace orvanta {
namespace {

class NoPage : public PageScript {
 public:
  std::optional<ScriptValue> CallPage(std::string_view, std::vector<ScriptValue>) override { return std::nullopt; }
  void LoadPage(std::string_view) override {}
};

TEST(FoundationFunctions, AnswerFromTheProgramState) {
  test::TempDir folder;
  NoPage page;
  const std::string key = "0123456789abcdef0123456789abcdef";
  // The same key goes to the dialog and to the direct GetMd5WithKey call below, so the two results
  // must match.
  Dialog dialog(page, ServiceSettings{"http://127.0.0.1:1", "http://127.0.0.1:1/UpdateInfo.json", key}, folder.path());
  dialog.LanguageId = 3;
  ScriptBridge bridge;
  RegisterBridgeFunctions(bridge, dialog);

  EXPECT_EQ(bridge.Dispatch("GetLanguageID", {}), ScriptValue{3});
  // The bridge receives UTF-8 text, while the direct call takes the same characters as UTF-16.
  EXPECT_EQ(bridge.Dispatch("GetMd5WithKey", {ScriptArgument::Text("游戏")}),
            ScriptValue{Utf8Text{GetMd5WithKey(u"游戏", key)}});
  // The new row is stored for the next start; this run keeps its row.
  EXPECT_EQ(bridge.Dispatch("ChangeLanguage", {ScriptArgument::Number(2)}), ScriptValue{0});
  EXPECT_EQ(LoadStartupSettings(folder.path()).LanguageId, 2);
  EXPECT_EQ(bridge.Dispatch("GetLanguageID", {}), ScriptValue{3});
}

}  // namespace
}  // namespace orvanta
