/*
 * Places a window rectangle centred in a work area, with its size clamped to fit.
 */
#include "ui/window_placement.h"

#include <algorithm>

namespace orvanta {

WindowRect CentredIn(const WindowRect& workArea, int width, int height) {
  // The max with 1 keeps clamp's upper bound at least its lower bound when the work area is empty.
  const int w = std::clamp(width, 1, std::max(workArea.width, 1));
  const int h = std::clamp(height, 1, std::max(workArea.height, 1));
  // Integer division puts any odd leftover pixel on the right or bottom; for example, w 51 in
  // width 100 gives offset 24.
  return {workArea.x + (workArea.width - w) / 2, workArea.y + (workArea.height - h) / 2, w, h};
}

}  // namespace orvanta
