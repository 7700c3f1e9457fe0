/*
 * Checks ReadCatalogue against canned service answers. Each case gives the JSON text to a fresh
 * Dialog backed by a PageRecorder, then checks three things: whether the step continues, which
 * game ids the dialog kept, and whether the page was asked to exit with a message. A second test
 * feeds two records with the same id and checks the time suffix added to home addresses.
 */
#include "startup/catalogue.h"

#include <gtest/gtest.h>

#include "support/page_recorder.h"

namespace orvanta {
namespace {

// One row of the table. accepted says whether ReadCatalogue should return Continue. ids lists, in
// order, the game ids the dialog should hold afterwards, even when the answer is refused.
struct CatalogueCase {
  const char* name;
  const char* answer;
  bool accepted;
  std::vector<std::int32_t> ids;
};

TEST(ReadCatalogue, AcceptsOnlyAWellFormedCatalogue) {
  const char* record12 =
      R"({"id":12,"name":"Twelve","client_info":[{"id":0,"client_url":"http://h/12.zip","client_md5":"A"}],)"
      R"("home_url":"http://h/games/12","icon_url":"http://h/icons/12.png"})";
  const std::string good = std::string(R"({"msg":"success","status":1,"data":[)") + record12 + "]}";
  // The "id with junk" row expects id 3 to stay in the dialog although the whole answer is
  // refused, so records read before a bad one are kept. The row missing icon_url expects nothing
  // kept.
  const CatalogueCase cases[] = {
      {"one game", good.c_str(), true, {12}},
      {"empty data", R"({"msg":"success","status":1,"data":[]})", true, {}},
      {"status as text", R"({"msg":"success","status":"1","data":[]})", true, {}},
      {"manifest word", R"({"msg":"ok","status":1,"data":[]})", false, {}},
      {"status 0", R"({"msg":"success","status":0,"data":[]})", false, {}},
      {"no data", R"({"msg":"success","status":1})", false, {}},
      {"not json", "<html>502</html>", false, {}},
      {"empty answer", "", false, {}},
      {"id with junk",
       R"({"msg":"success","status":1,"data":[{"id":3,"name":"a","client_info":[],"home_url":"","icon_url":""},)"
       R"({"id":"12a","name":"b","client_info":[],"home_url":"","icon_url":""}]})",
       false,
       {3}},
      {"record without icon",
       R"({"msg":"success","status":1,"data":[{"id":3,"name":"a","client_info":[],"home_url":""}]})",
       false,
       {}},
  };
  for (const CatalogueCase& c : cases) {
    test::PageRecorder page;
    // A new page and dialog for each row keeps ids and ExitWithMsg counts from carrying over
    // between rows.
    Dialog dialog(page, {}, ".");
    const StepResult result = ReadCatalogue(dialog, c.answer);
    EXPECT_EQ(result == StepResult::Continue, c.accepted) << c.name;
    EXPECT_EQ(dialog.GameIds(), c.ids) << c.name;
    // Every refused answer is expected to end in exactly one ExitWithMsg call, and an accepted one
    // in none.
    EXPECT_EQ(page.Count("ExitWithMsg"), c.accepted ? 0 : 1) << c.name;
  }
}

TEST(ReadCatalogue, FirstRecordOfAnIdWinsAndHomeAddressesGetATimeSuffix) {
  test::PageRecorder page;
  Dialog dialog(page, {}, ".");
  ASSERT_EQ(ReadCatalogue(dialog, R"({"msg":"success","status":1,"data":[
      {"id":5,"name":"first","client_info":[{"id":1},{"id":0}],"home_url":"http://h/games/5","icon_url":"i"},
      {"id":5,"name":"second","client_info":[],"home_url":"x","icon_url":"y"}]})"),
            StepResult::Continue);
  // Name "first" and two client_info entries show that the first record for id 5 was kept whole
  // and the second was not merged into it.
  const GameEntry* entry = dialog.FindGame(5);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->Name, "first");
  EXPECT_EQ(entry->ClientInfo.size(), 2U);
  // rfind at position 0 only matches at the start, so the address must begin with the original
  // followed by ?_time=. The next line fixes the suffix at ten characters.
  EXPECT_EQ(entry->HomeUrl.rfind("http://h/games/5?_time=", 0), 0U);
  EXPECT_EQ(entry->HomeUrl.size(), std::string("http://h/games/5?_time=").size() + 10);
}

}  // namespace
}  // namespace orvanta
