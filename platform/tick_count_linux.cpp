/*
 * Reads CLOCK_MONOTONIC and folds seconds and nanoseconds into milliseconds: 2 s plus 345678901 ns
 * gives 2345.
 */
#include <ctime>

#include "platform/tick_count.h"

namespace orvanta {

std::uint64_t TickCount() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1000U + static_cast<std::uint64_t>(now.tv_nsec) / 1'000'000U;
}

}  // namespace orvanta
