/*
 * Computes where windows open, using only integer rectangles. main_window_placement keeps a stored
 * place when title_bar_on accepts it for some work area, passing it through held_inside; otherwise
 * it centres the default size on the first area. beside_window_placement picks an area by overlap,
 * then a side of the main window. The main window's geometries describe the client area, so frame
 * margins are applied at each edge, while main_frame already includes its frame.
 */
#include "core/window_placement.h"

#include <algorithm>

namespace vocarel {
namespace {

// Integer division rounds towards zero, so negative values need their own branch: -3 gives -((3 +
// 1) / 2) = -2, where -3 / 2 would give -1.
int floor_half(int value) { return value >= 0 ? value / 2 : -((-value + 1) / 2); }

bool title_bar_on(const WindowGeometry& geometry, const ScreenArea& area, const FrameMargins& frame) {
  const int title_top = geometry.y - frame.top;
  const int title_bottom = geometry.y;  // a window without a frame: its top row
  const int left = std::max(geometry.x, area.x);
  const int right = std::min(geometry.x + geometry.width, area.x + area.width);
  const bool rows_meet = title_bottom >= area.y && title_top < area.y + area.height;
  // A window narrower than the minimum must show its whole width. One 300 wide at x = -200 shows
  // 100 columns of an area starting at 0, under 120, so it does not count.
  return rows_meet && right - left >= std::min(MIN_VISIBLE_TITLE_WIDTH, geometry.width);
}

long long overlap(const WindowGeometry& g, const ScreenArea& a) {
  const long long w = std::min(g.x + g.width, a.x + a.width) - std::max(g.x, a.x);
  const long long h = std::min(g.y + g.height, a.y + a.height) - std::max(g.y, a.y);
  // Both extents are tested before multiplying, because rectangles apart in both directions would
  // give two negatives and a positive product.
  return w > 0 && h > 0 ? w * h : 0;
}

}  // namespace

WindowGeometry beside_window_placement(const WindowGeometry& main_frame, int width, int height,
                                       const std::vector<ScreenArea>& work_areas) {
  const int main_right = main_frame.x + main_frame.width;
  if (work_areas.empty()) return {width, height, main_right + BESIDE_GAP, main_frame.y};
  const ScreenArea* area = &work_areas.front();
  long long most = 0;
  for (const ScreenArea& candidate : work_areas) {
    // The strict comparison keeps the earlier area on a tie, and the first one when nothing
    // overlaps.
    if (const long long shared = overlap(main_frame, candidate); shared > most) {
      most = shared;
      area = &candidate;
    }
  }
  const int area_right = area->x + area->width;
  const int area_bottom = area->y + area->height;
  WindowGeometry place{std::min(width, area->width), std::min(height, area->height), 0, 0};
  // The height was cut to the area's above, so the upper bound of the clamp is never below the
  // lower one.
  place.y = std::clamp(main_frame.y, area->y, area_bottom - place.height);
  const auto fits = [&](int x) { return x >= area->x && x + place.width <= area_right; };
  const int right_of = main_right + BESIDE_GAP;
  const int left_of = main_frame.x - BESIDE_GAP - place.width;
  if (fits(right_of)) {
    place.x = right_of;
  } else if (fits(left_of)) {
    place.x = left_of;
  } else {
    const bool more_room_right = area_right - main_right >= main_frame.x - area->x;
    place.x = more_room_right ? area_right - place.width : area->x;
  }
  return place;
}

WindowGeometry held_inside(WindowGeometry geometry, const ScreenArea& area, const FrameMargins& frame,
                           int min_width, int min_height) {
  const int room_width = area.width - frame.left - frame.right;
  const int room_height = area.height - frame.top - frame.bottom;
  // The minimum wins over the room: an area 800 wide with margins of 8 and 8 leaves 784, yet a
  // minimum of 900 gives 900.
  geometry.width = std::max(min_width, std::min(geometry.width, room_width));
  geometry.height = std::max(min_height, std::min(geometry.height, room_height));
  // Right and bottom edges first, then left and top: a window larger than the area keeps its
  // title bar and left edge on it.
  geometry.x = std::min(geometry.x, area.x + area.width - frame.right - geometry.width);
  geometry.y = std::min(geometry.y, area.y + area.height - frame.bottom - geometry.height);
  geometry.x = std::max(geometry.x, area.x + frame.left);
  geometry.y = std::max(geometry.y, area.y + frame.top);
  return geometry;
}

WindowGeometry main_window_placement(const PlacementRequest& request) {
  const int min_width = request.min_width;
  const int min_height = request.min_height;
  if (request.stored) {
    for (const ScreenArea& area : request.work_areas) {
      if (title_bar_on(*request.stored, area, request.frame))
        return held_inside(*request.stored, area, request.frame, min_width, min_height);
    }
  }
  WindowGeometry geometry{request.default_width, request.default_height, 0, 0};
  if (request.work_areas.empty()) return geometry;
  const ScreenArea& area = request.work_areas.front();
  const FrameMargins& frame = request.frame;
  geometry.width = std::max(min_width, std::min(geometry.width, area.width - frame.left - frame.right));
  geometry.height = std::max(min_height, std::min(geometry.height, area.height - frame.top - frame.bottom));
  geometry.x = area.x + floor_half(area.width - geometry.width);
  geometry.y = area.y + floor_half(area.height - geometry.height);
  // An oversized window centres at a negative offset: 900 in an area of 800 gives -50, which this
  // raises to the left margin.
  geometry.x = std::max(geometry.x, area.x + frame.left);
  geometry.y = std::max(geometry.y, area.y + frame.top);
  return geometry;
}

}  // namespace vocarel
