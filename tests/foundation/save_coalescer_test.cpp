// Settings writes of a drag: at most one per interval, the newest always written last.
#include "core/save_coalescer.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace vocarel {
namespace {

using namespace std::chrono_literals;
using Clock = SaveCoalescer::Clock;

// A drag over a fake clock: each save records the value in memory at that moment, and the
// scheduled call fires when the test advances the clock past it.
struct Drag {
  Clock::time_point now{1000s};
  int value = 0;
  std::vector<std::pair<Clock::duration, int>> saves;  // (time since start, value written)
  std::optional<Clock::time_point> due_at;
  const Clock::time_point start = now;
  SaveCoalescer coalescer{[this] { saves.emplace_back(now - start, value); },
                          [this](std::chrono::milliseconds delay) {
                            ASSERT_FALSE(due_at) << "one scheduled call at a time";
                            due_at = now + delay;
                          },
                          [this] { return now; }};

  void advance(Clock::duration by) {
    const auto until = now + by;
    while (due_at && *due_at <= until) {
      now = *due_at;
      due_at.reset();
      coalescer.due();
    }
    now = until;
  }
  void step(int v) {
    value = v;
    coalescer.request();
  }
};

TEST(SaveCoalescer, AContinuousDragWritesAtMostFourTimesASecondAndTheNewestOnRelease) {
  Drag drag;
  // 60 motion steps a second for 1.5 s.
  for (int i = 1; i <= 90; ++i) {
    drag.step(i);
    drag.advance(std::chrono::microseconds(16667));
  }
  drag.coalescer.flush();  // the release
  ASSERT_GE(drag.saves.size(), 6u);
  ASSERT_LE(drag.saves.size(), 8u);
  EXPECT_EQ(drag.saves.front(), std::make_pair(Clock::duration(0), 1));  // the first step at once
  for (std::size_t i = 1; i < drag.saves.size(); ++i) {
    EXPECT_GE(drag.saves[i].first - drag.saves[i - 1].first, SAVE_INTERVAL - 1ms) << i;
    EXPECT_GT(drag.saves[i].second, drag.saves[i - 1].second);  // each one a value passed through
  }
  EXPECT_EQ(drag.saves.back().second, 90);
  EXPECT_FALSE(drag.coalescer.pending());

  // Nothing left: neither the scheduled call nor a second release writes again.
  const auto written = drag.saves.size();
  drag.advance(1s);
  drag.coalescer.flush();
  EXPECT_EQ(drag.saves.size(), written);
}

TEST(SaveCoalescer, TheLastStepIsWrittenWithoutARelease) {
  // Key presses and overlay moves have no release: the scheduled write carries the newest.
  Drag drag;
  drag.step(1);
  drag.advance(100ms);
  drag.step(2);
  drag.step(3);
  EXPECT_EQ(drag.saves.size(), 1u);
  drag.advance(200ms);
  ASSERT_EQ(drag.saves.size(), 2u);
  EXPECT_EQ(drag.saves.back(), std::make_pair(Clock::duration(250ms), 3));

  // A step long after the last write goes out at once.
  drag.advance(5s);
  drag.step(4);
  EXPECT_EQ(drag.saves.back().second, 4);
}

TEST(SaveCoalescer, AReleaseBeforeTheScheduledCallWritesOnce) {
  Drag drag;
  drag.step(1);
  drag.advance(50ms);
  drag.step(2);
  drag.coalescer.flush();  // the close of the window, in the middle of the interval
  drag.advance(1s);
  ASSERT_EQ(drag.saves.size(), 2u);
  EXPECT_EQ(drag.saves.back(), std::make_pair(Clock::duration(50ms), 2));
}

TEST(SaveCoalescer, AFailedSaveGoesToTheCallerAndIsTriedAgainAtTheRelease) {
  int attempts = 0;
  bool disk_full = true;
  SaveCoalescer coalescer(
      [&] {
        ++attempts;
        if (disk_full) throw std::runtime_error("disk full");
      },
      [](std::chrono::milliseconds) {});
  EXPECT_THROW(coalescer.request(), std::runtime_error);
  EXPECT_TRUE(coalescer.pending());
  disk_full = false;
  coalescer.flush();
  EXPECT_EQ(attempts, 2);
  EXPECT_FALSE(coalescer.pending());
}

}  // namespace
}  // namespace vocarel
