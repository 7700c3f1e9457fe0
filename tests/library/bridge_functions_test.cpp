/*
 * Registers a Dialog's functions with a ScriptBridge and calls them by name through Dispatch, the
 * way the page would. The tests check that each answer has its own kind (number, Utf8Text,
 * SystemText or bool), that a wrong name or argument count gives no value and no page call, and
 * that ChangeLanguage saves a setting without changing the running language.
 */
#include "library/bridge_functions.h"

#include <gtest/gtest.h>

#include "service/signing.h"
#include "support/page_recorder.h"
#include "support/temp_dir.h"

namespace orvanta {
namespace {

// Members are built in declaration order, so the bridge exists only after the dialog it calls.
// SetUp then registers the functions on it.
class BridgeFunctionsTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterBridgeFunctions(bridge_, dialog_); }

  test::TempDir dir_;
  test::PageRecorder page_;
  Dialog dialog_{
      page_, {"http://127.0.0.1:9", "http://127.0.0.1:9/m", "0123456789abcdef0123456789abcdef"}, dir_.path()};
  ScriptBridge bridge_;
};

TEST_F(BridgeFunctionsTest, FunctionsAnswerWithTheirResultKinds) {
  CatalogueRecord record;
  record.Id = 9;
  record.Name = "Nine";
  record.IconUrl = "http://127.0.0.1/icons/9.png";
  dialog_.InsertGame(std::move(record));
  dialog_.FindGame(9)->DownloadMsg.Set("Installing file:3/250");
  dialog_.LanguageId = 2;
  const BridgeArguments nine{ScriptArgument::Number(9)};

  EXPECT_EQ(bridge_.Dispatch("GetLanguageID", {}), ScriptValue{2});
  // Text the dialog stores comes back as Utf8Text, while catalogue URLs come back as SystemText.
  EXPECT_EQ(bridge_.Dispatch("GetDownloadMsg", nine), ScriptValue{Utf8Text{"Installing file:3/250"}});
  EXPECT_EQ(bridge_.Dispatch("GetIco", nine), ScriptValue{SystemText{"http://127.0.0.1/icons/9.png"}});
  EXPECT_EQ(bridge_.Dispatch("GameIsLock", nine), ScriptValue{false});
  // An unknown id gives an empty text, not a missing result.
  EXPECT_EQ(bridge_.Dispatch("GetGameHomeUrl", {ScriptArgument::Number(404)}), ScriptValue{SystemText{""}});
  // The signature uses the key from the dialog's configuration, so it must match MakeSign called
  // with that same key.
  EXPECT_EQ(bridge_.Dispatch("GetMd5WithKey", {ScriptArgument::Text("\xC3\xA9")}),
            ScriptValue{Utf8Text{MakeSign("0123456789abcdef0123456789abcdef", {"\xC3\xA9"})}});
}

// Names are case-sensitive, and a call with the wrong number of arguments is left unhandled rather
// than given defaults. None of these reach the page.
TEST_F(BridgeFunctionsTest, WrongCountsAndCaseAreNotHandled) {
  EXPECT_FALSE(bridge_.Dispatch("GetDoWhat", {}).has_value());
  EXPECT_FALSE(bridge_.Dispatch("getdowhat", {ScriptArgument::Number(1)}).has_value());
  EXPECT_FALSE(bridge_.Dispatch("Login", {ScriptArgument::Text("a"), ScriptArgument::Text("b")}).has_value());
  EXPECT_TRUE(page_.Events().empty());
}

// The call returns 0 and writes 4 to the startup settings on disk. The running LanguageId stays 0
// until the next start reads those settings.
TEST_F(BridgeFunctionsTest, ChangeLanguageWritesConfigForTheNextStart) {
  dialog_.LanguageId = 0;
  EXPECT_EQ(bridge_.Dispatch("ChangeLanguage", {ScriptArgument::Number(4)}), ScriptValue{0});
  EXPECT_EQ(LoadStartupSettings(dir_.path()).LanguageId, 4);
  EXPECT_EQ(dialog_.LanguageId, 0);
}

}  // namespace
}  // namespace orvanta
