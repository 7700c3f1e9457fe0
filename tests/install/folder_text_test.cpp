#include "install/folder_text.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

TEST(PrepareFolderText, DecodesAndRemovesTheFilePrefix) {
  struct Case {
    const char* text;
    std::optional<std::string> folder;
  };
  const Case cases[] = {
      {"file:///C:/My%20Games", "/C:/My Games"},
      {"file://C:/My%20Games", "C:/My Games"},
      {"/home/p/My+Games", "/home/p/My Games"},
      {"/home/p/%E6%B8%B8", "/home/p/\xE6\xB8\xB8"},
      {"/home/p/%e6%b8%b8", "/home/p/\xE6\xB8\xB8"},
      {"/home/p/100%", std::nullopt},
      {"/home/p/%4", std::nullopt},
      {"/home/p/%zz", std::nullopt},
      {"FILE:///x", "FILE:///x"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PrepareFolderText(c.text), c.folder) << c.text;
  }
}

}  // namespace
}  // namespace orvanta
