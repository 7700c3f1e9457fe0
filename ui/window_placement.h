#pragma once

namespace orvanta {

// A rectangle in device-independent pixels (GTK's logical pixels).
struct WindowRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  friend bool operator==(const WindowRect&, const WindowRect&) = default;
};

// A window of the given size centred on the work area. A size larger than the
// work area is cut to it, so the window never extends off screen (which a
// scaled screen would otherwise cause); a size below 1 becomes 1.
WindowRect CentredIn(const WindowRect& workArea, int width, int height);

}  // namespace orvanta
