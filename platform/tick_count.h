#pragma once

#include <cstdint>

namespace orvanta {

// Milliseconds of a monotonic clock: only differences between two readings mean
// anything, and the clock never goes back when the wall clock is changed.
std::uint64_t TickCount();

}  // namespace orvanta
