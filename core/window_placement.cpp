#include "core/window_placement.h"

#include <algorithm>

namespace vocarel {
namespace {

int floor_half(int value) { return value >= 0 ? value / 2 : -((-value + 1) / 2); }

bool title_bar_on(const WindowGeometry& geometry, const ScreenArea& area, const FrameMargins& frame) {
  const int title_top = geometry.y - frame.top;
  const int title_bottom = geometry.y;  // a window without a frame: its top row
  const int left = std::max(geometry.x, area.x);
  const int right = std::min(geometry.x + geometry.width, area.x + area.width);
  const bool rows_meet = title_bottom >= area.y && title_top < area.y + area.height;
  return rows_meet && right - left >= std::min(MIN_VISIBLE_TITLE_WIDTH, geometry.width);
}

}  // namespace

WindowGeometry held_inside(WindowGeometry geometry, const ScreenArea& area, const FrameMargins& frame,
                           int min_width, int min_height) {
  const int room_width = area.width - frame.left - frame.right;
  const int room_height = area.height - frame.top - frame.bottom;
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
  geometry.x = std::max(geometry.x, area.x + frame.left);
  geometry.y = std::max(geometry.y, area.y + frame.top);
  return geometry;
}

}  // namespace vocarel
