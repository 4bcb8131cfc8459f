// Where the main window opens on the screens it finds, stored place or not.
#include "core/window_placement.h"

#include <gtest/gtest.h>

namespace vocarel {
namespace {

constexpr FrameMargins FRAME{8, 31, 8, 8};
// A 1366x768 laptop with a 40-pixel task bar at the bottom, and a 1920x1080 screen to its right.
constexpr ScreenArea LAPTOP{0, 0, 1366, 728};
constexpr ScreenArea RIGHT{1366, 0, 1920, 1040};

PlacementRequest request(std::optional<WindowGeometry> stored, std::vector<ScreenArea> areas) {
  return {stored, std::move(areas), 980, 820, 860, 600, FRAME};
}

bool frame_inside(const WindowGeometry& g, const ScreenArea& a) {
  return g.x - FRAME.left >= a.x && g.y - FRAME.top >= a.y && g.x + g.width + FRAME.right <= a.x + a.width &&
         g.y + g.height + FRAME.bottom <= a.y + a.height;
}

TEST(MainWindowPlacement, DefaultsAndStoredPlacesLandInsideAWorkArea) {
  struct Case {
    const char* what;
    std::optional<WindowGeometry> stored;
    std::vector<ScreenArea> areas;
    WindowGeometry expected;
  };
  const Case cases[] = {
      {"a large screen: the default size centred", {}, {{0, 0, 1920, 1040}}, {980, 820, 470, 110}},
      {"the laptop: as tall as its work area allows, the title bar on it", {}, {LAPTOP}, {980, 689, 193, 31}},
      {"a panel on top moves the work area down", {}, {{0, 40, 1366, 728}}, {980, 689, 193, 71}},
      {"a screen smaller than the minimum: the minimum at its corner",
       {},
       {{0, 0, 800, 600}},
       {860, 600, 8, 31}},
      {"a stored place is kept",
       WindowGeometry{1000, 700, 1500, 100},
       {LAPTOP, RIGHT},
       {1000, 700, 1500, 100}},
      {"a stored place on a screen now gone: the default on the primary",
       WindowGeometry{1000, 700, 3500, 100},
       {LAPTOP},
       {980, 689, 193, 31}},
      {"a title bar above the screen comes down",
       WindowGeometry{980, 820, 193, -26},
       {LAPTOP},
       {980, 689, 193, 31}},
      {"a stored size larger than the screen shrinks to it",
       WindowGeometry{2000, 1200, 20, 40},
       {LAPTOP},
       {1350, 689, 8, 31}},
      {"a place that sticks out to the right comes back",
       WindowGeometry{980, 600, 1200, 50},
       {LAPTOP},
       {980, 600, 378, 50}},
      {"no screen at all", WindowGeometry{980, 600, 5000, 5000}, {}, {980, 820, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const WindowGeometry got = main_window_placement(request(c.stored, c.areas));
    EXPECT_EQ(got, c.expected) << format_geometry(got);
    if (!c.areas.empty() && got.width <= c.areas.front().width - 16 &&
        got.height <= c.areas.front().height - 39) {
      bool inside = false;
      for (const ScreenArea& a : c.areas) inside = inside || frame_inside(got, a);
      EXPECT_TRUE(inside) << format_geometry(got);
    }
  }
}

TEST(MainWindowPlacement, HeldInsideWithTheRealFrame) {
  // The real frame is taller than the one assumed: the window moves down and shrinks.
  EXPECT_EQ(held_inside({980, 689, 193, 31}, LAPTOP, {1, 40, 1, 1}, 860, 600),
            (WindowGeometry{980, 687, 193, 40}));
  // Never below the minimum, whatever the area.
  EXPECT_EQ(held_inside({980, 820, 0, 0}, {0, 0, 700, 500}, {0, 0, 0, 0}, 860, 600),
            (WindowGeometry{860, 600, 0, 0}));
}

// The overlay with no place of its own opens beside the main window (given with its frame),
// never over it while either side has room, and always inside a work area.
TEST(BesideWindowPlacement, NextToTheMainWindowInsideItsWorkArea) {
  constexpr ScreenArea WIDE{0, 0, 1920, 1040};
  struct Case {
    const char* what;
    WindowGeometry main_frame;
    std::vector<ScreenArea> areas;
    WindowGeometry expected;
  };
  const Case cases[] = {
      {"main window on the left: to its right, tops level",
       {996, 859, 100, 50},
       {WIDE},
       {420, 260, 1108, 50}},
      {"main window at the right edge: to its left", {996, 859, 924, 50}, {WIDE}, {420, 260, 492, 50}},
      {"main window at the left edge with no room right of it: at the area's right edge",
       {1500, 859, 0, 0},
       {WIDE},
       {420, 260, 1500, 0}},
      {"low on the screen: raised to stay inside", {996, 859, 100, 900}, {WIDE}, {420, 260, 1108, 780}},
      {"the laptop's centred window leaves no room on either side: the area's edge",
       {996, 728, 185, 0},
       {LAPTOP},
       {420, 260, 946, 0}},
      {"main window on the second screen: beside it there",
       {996, 859, 1500, 100},
       {LAPTOP, RIGHT},
       {420, 260, 2508, 100}},
      {"main window off every screen: inside the primary area",
       {996, 859, 5000, 100},
       {LAPTOP, RIGHT},
       {420, 260, 0, 100}},
      {"no screen at all: right of the main window", {996, 859, 100, 50}, {}, {420, 260, 1108, 50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const WindowGeometry got = beside_window_placement(c.main_frame, 420, 260, c.areas);
    EXPECT_EQ(got, c.expected) << format_geometry(got);
  }
  // An area smaller than the overlay: the overlay is made to fit it.
  EXPECT_EQ(beside_window_placement({500, 400, 0, 0}, 420, 260, {{0, 0, 300, 200}}),
            (WindowGeometry{300, 200, 0, 0}));
}

}  // namespace
}  // namespace vocarel
