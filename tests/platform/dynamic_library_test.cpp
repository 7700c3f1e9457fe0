/*
 * Loads the small test library from its build-time path and calls its exported TestAnswer. It then
 * checks that an unknown symbol, an unloaded library and a missing file all fail.
 */
#include "platform/dynamic_library.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

TEST(DynamicLibrary, LoadsFindsSymbolsAndUnloads) {
  DynamicLibrary library;
  ASSERT_TRUE(library.Load(ORVANTA_TEST_LIBRARY));
  using Answer = int (*)();
  auto* answer = reinterpret_cast<Answer>(library.Symbol("TestAnswer"));
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(), 42);
  EXPECT_EQ(library.Symbol("NoSuchExport"), nullptr);
  library.Unload();
  // After Unload the same object gives no symbols, not even ones it found before.
  EXPECT_FALSE(library.Loaded());
  EXPECT_EQ(library.Symbol("TestAnswer"), nullptr);
  EXPECT_FALSE(library.Load("/nonexistent/UpdateGame.so"));
}

}  // namespace
}  // namespace orvanta
