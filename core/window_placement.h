// Where the main window opens: inside the work area of a screen (the screen less its task
// bars), wherever it was left when that place is still on a screen, so the title bar and the
// bottom row are never off the desk. Pure arithmetic over rectangles, so every case of
// screens and stored places can be checked without a window system.
#pragma once

#include <optional>
#include <vector>

#include "core/window_geometry.h"

namespace vocarel {

struct ScreenArea {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const ScreenArea&) const = default;
};

// The window system's decoration around the client area (title bar on top).
struct FrameMargins {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

// What a title bar and borders usually take before the window is shown and its own are known.
inline constexpr FrameMargins TYPICAL_FRAME{8, 31, 8, 8};

// How much of the title bar must lie on a work area for a stored place to count as on it.
inline constexpr int MIN_VISIBLE_TITLE_WIDTH = 120;

struct PlacementRequest {
  std::optional<WindowGeometry> stored;  // client size and position as last left, if any
  std::vector<ScreenArea> work_areas;    // every screen's, the primary one first
  int default_width = 0, default_height = 0;
  int min_width = 0, min_height = 0;
  FrameMargins frame = TYPICAL_FRAME;
};

// The client geometry to open with. A stored place whose title bar lies on a work area is
// kept, its size held to that area (never below the minimum) and moved just enough for the
// frame to lie inside it. Otherwise the default size, made smaller to fit the primary work
// area (never below the minimum), centred on it by floor division and moved, when the frame
// would stick out above or to the left, to its edge. With no work area at all the default
// size at (0, 0).
WindowGeometry main_window_placement(const PlacementRequest& request);

// geometry moved (and, when larger, shrunk down to the minimum at most) so that its frame
// lies inside area: what the window does once it knows its real frame.
WindowGeometry held_inside(WindowGeometry geometry, const ScreenArea& area, const FrameMargins& frame,
                           int min_width, int min_height);

// Room left between the main window's frame and a window placed beside it.
inline constexpr int BESIDE_GAP = 12;

// Where a frameless window of the given size opens when it has no place of its own (the
// overlay): beside main_frame (the main window with its frame), its top level with the main
// window's, on the right when there is room there, else on the left, inside the work area
// the main window is mostly on (the primary one when it is on none). Where neither side has
// room it goes to the area's edge on the roomier side, covering as little of the main
// window as that allows. Never larger than the area; the size as asked with no area at all,
// just right of the main window.
WindowGeometry beside_window_placement(const WindowGeometry& main_frame, int width, int height,
                                       const std::vector<ScreenArea>& work_areas);

}  // namespace vocarel
