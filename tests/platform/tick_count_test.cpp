/*
 * Checks that TickCount counts in milliseconds: across a 30 ms sleep it must advance by at least
 * 30.
 */
#include "platform/tick_count.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace orvanta {
namespace {

TEST(TickCount, CountsMilliseconds) {
  const std::uint64_t before = TickCount();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_GE(TickCount() - before, 30U);
}

}  // namespace
}  // namespace orvanta
