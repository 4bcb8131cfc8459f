// Window geometry strings "WxH+X+Y" (whole pixels, screen coordinates), the form in which
// the overlay's place and size are stored. A negative position keeps its "+" and adds its
// minus sign after it: "300x200+-50+10".
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vocarel {

struct WindowGeometry {
  int width = 0;
  int height = 0;
  int x = 0;
  int y = 0;

  bool operator==(const WindowGeometry&) const = default;
};

// Sizes beyond this are no real window; a stored one is treated as damaged.
inline constexpr int MAX_GEOMETRY_SIZE = 32767;
// Positions far beyond any desktop, however many monitors it spans.
inline constexpr int MAX_GEOMETRY_OFFSET = 1000000;

// The geometry of a string "WxH+X+Y" where X and Y may carry a minus sign after their "+".
// Nothing for anything else: empty or partial strings, spaces, other signs, a size that is
// zero or above MAX_GEOMETRY_SIZE, a position beyond MAX_GEOMETRY_OFFSET. The X11 form
// "-X" (an offset from the right edge) is not accepted: it means something else than a
// negative left, and this program never writes it.
std::optional<WindowGeometry> parse_geometry(std::string_view text);

std::string format_geometry(const WindowGeometry& geometry);

}  // namespace vocarel
