/*
 * Checks the pure helpers behind the window host without a display. They cover how an address maps
 * to the packed bundle, to the engine or to nothing; which content type a packed path is served
 * with; case-insensitive lookup in the test bundle; centring a window on a work area; and turning
 * script values into UTF-8 text and JSON. Each test is a table of inputs and expected outputs, and
 * the input is printed on failure.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "orvanta_test_pages.h"
#include "ui/js_values.h"
#include "ui/packed_pages.h"
#include "ui/pages_address.h"
#include "ui/window_placement.h"

namespace orvanta {
namespace {

using Target = PagesAddress::Target;

TEST(PagesAddress, IsResolvedAsTheWindowAnswersIt) {
  struct Case {
    const char* address;
    Target target;
    const char* path;
  };
  const std::vector<Case> cases = {
      {"this://app/main/GameNews.png", Target::Packed, "main/GameNews.png"},
      {"this://app///update/update.html", Target::Packed, "update/update.html"},
      {"this://app/main/main.html?_time=1700000000#top", Target::Packed, "main/main.html"},
      {"this://app/main/a%20b.png", Target::Packed, "main/a b.png"},
      {"THIS://APP/language.tis", Target::Packed, "language.tis"},
      {"this://app/", Target::Discarded, ""},
      {"this://app///", Target::Discarded, ""},
      {"this://app/%00", Target::Discarded, ""},
      {"res:main/logo.png", Target::Packed, "main/logo.png"},
      {"res:res://update/update.html", Target::Packed, "update/update.html"},
      {"res:", Target::Discarded, ""},
      {"res:res:", Target::Discarded, ""},
      {"https://news.example.com/index.html", Target::Engine, ""},
      {"http://127.0.0.1:8080/shop", Target::Engine, ""},
      {"about:blank", Target::Engine, ""},
  };
  for (const Case& c : cases) {
    const PagesAddress resolved = ResolvePagesAddress(c.address);
    EXPECT_EQ(resolved.target, c.target) << c.address;
    EXPECT_EQ(resolved.path, c.path) << c.address;
  }
  // The limit is on the path: 259 characters after res: are served, 260 are discarded.
  EXPECT_EQ(ResolvePagesAddress("res:" + std::string(259, 'a')).target, Target::Packed);
  EXPECT_EQ(ResolvePagesAddress("res:" + std::string(260, 'a')).target, Target::Discarded);
}

TEST(PagesAddress, ServesScriptsAsJavaScript) {
  // .tis scripts are served as JavaScript, extensions match in any case, and an unknown or missing
  // extension gives octet-stream.
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"../Language.tis", "text/javascript; charset=utf-8"},
      {"main/main.TIS", "text/javascript; charset=utf-8"},
      {"main/main.css", "text/css; charset=utf-8"},
      {"main/xieyi.htm", "text/html; charset=utf-8"},
      {"Orvanta.ico", "image/x-icon"},
      {"main/GameNews.PNG", "image/png"},
      {"main.d/noextension", "application/octet-stream"},
  };
  for (const auto& [path, type] : cases) {
    EXPECT_EQ(MimeTypeOf(path), type) << path;
  }
  // ResourceMimeTypeOf differs in treating a path without an extension as HTML.
  EXPECT_EQ(ResourceMimeTypeOf("update/update"), "text/html; charset=utf-8");
  EXPECT_EQ(ResourceMimeTypeOf("update/update.HTML"), "text/html; charset=utf-8");
  EXPECT_EQ(ResourceMimeTypeOf("main/logo.png"), "image/png");
}

TEST(PackedPages, FindsFilesInAnyLetterCase) {
  const PackedPages pages(orvanta_test_pages_data(), orvanta_test_pages_size());
  EXPECT_GT(pages.Count(), 5U);
  // Lookup ignores letter case in every path segment.
  for (const char* path :
       {"main/gamenews.png", "main/GameNews.png", "MAIN/GAMENEWS.PNG", "Language.tis", "Orvanta.ico"}) {
    const auto bytes = pages.Find(path);
    ASSERT_TRUE(bytes.has_value()) << path;
    EXPECT_GT(g_bytes_get_size(bytes->get()), 0U) << path;
  }
  EXPECT_FALSE(pages.Find("main/missing.png").has_value());
  // A directory name is not an entry, and a leading slash makes the path miss.
  EXPECT_FALSE(pages.Find("main").has_value());
  EXPECT_FALSE(pages.Find("/main/gamenews.png").has_value());
}

TEST(PackedPages, AnUnreadableBundleHoldsNothing) {
  static const unsigned char kGarbage[] = "not a bundle";
  // sizeof counts the terminating NUL, so the whole string, NUL included, is handed over as the
  // bundle.
  const PackedPages pages(kGarbage, sizeof kGarbage);
  EXPECT_EQ(pages.Count(), 0U);
  EXPECT_FALSE(pages.Find("main/gamenews.png").has_value());
}

TEST(WindowPlacement, CentresOnTheWorkAreaAndStaysOnIt) {
  const WindowRect area{0, 0, 1920, 1040};
  // x = (1920 - 700) / 2 = 610 and y = (1040 - 300) / 2 = 370, each added to the area's origin.
  EXPECT_EQ(CentredIn(area, 700, 300), (WindowRect{610, 370, 700, 300}));
  EXPECT_EQ(CentredIn(area, 864, 486), (WindowRect{528, 277, 864, 486}));
  EXPECT_EQ(CentredIn(area, 1280, 830), (WindowRect{320, 105, 1280, 830}));
  // A scaled screen: 1280 x 830 dip do not fit 960 x 520 dip of work area.
  EXPECT_EQ(CentredIn({0, 0, 960, 520}, 1280, 830), (WindowRect{0, 0, 960, 520}));
  // The area's offset is kept: x = 1920 + 610 = 2530 and y = 40 + (1000 - 300) / 2 = 390.
  EXPECT_EQ(CentredIn({1920, 40, 1920, 1000}, 700, 300), (WindowRect{2530, 390, 700, 300}));
  // A width of 0 and a height of -5 become 1 x 1, which then centres at 1919 / 2 = 959 and 1039 /
  // 2 = 519, halves rounded down.
  EXPECT_EQ(CentredIn(area, 0, -5), (WindowRect{959, 519, 1, 1}));
}

TEST(PageValues, TextsReachThePageAsValidUtf8) {
  EXPECT_EQ(PageText(ScriptValue{Utf8Text{"游戏 😀"}}), "游戏 😀");
  // An invalid byte becomes U+FFFD, encoded EF BF BD; the literal is split because a hex escape
  // would otherwise take in the following b.
  EXPECT_EQ(PageText(ScriptValue{Utf8Text{"a\xff"
                                          "b"}}),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(PageText(ScriptValue{SystemText{"D:/Games"}}), "D:/Games");
  // A number is not text, so PageText gives an empty string for it.
  EXPECT_EQ(PageText(ScriptValue{7}), "");
  EXPECT_EQ(JsonArrayOf({ScriptValue{}, ScriptValue{-3}, ScriptValue{true}, ScriptValue{Utf8Text{"\"q\"\\\n\x01游"}}}),
            "[null,-3,true,\"\\\"q\\\"\\\\\\n\\u0001游\"]");
}

}  // namespace
}  // namespace orvanta
