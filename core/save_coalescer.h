// Settings writes during a continuous drag (a slider, the overlay being moved): the first
// step is written at once, later ones at most every SAVE_INTERVAL with the newest value,
// and whatever waits is written when the drag ends or the program closes. The file always
// holds a value the user passed through, and the newest is never lost.
#pragma once

#include <chrono>
#include <functional>

namespace vocarel {

// Four writes a second follow a drag closely enough to survive a crash mid-drag, while a
// drag's dozens of motion steps a second no longer each cost a disk flush.
inline constexpr std::chrono::milliseconds SAVE_INTERVAL{250};

class SaveCoalescer {
 public:
  using Clock = std::chrono::steady_clock;
  // save writes the file (its failures are the caller's to report); schedule arranges one
  // call of due() after the given delay, on the same thread.
  SaveCoalescer(std::function<void()> save, std::function<void(std::chrono::milliseconds)> schedule,
                std::function<Clock::time_point()> now = Clock::now);

  // The settings in memory changed by one step of a drag.
  void request();
  // The drag ended, or the program closes: writes now if a step is still unwritten.
  void flush();
  // The scheduled call.
  void due();

  bool pending() const { return _pending; }

 private:
  void _save_now(Clock::time_point now);

  std::function<void()> _save;
  std::function<void(std::chrono::milliseconds)> _schedule;
  std::function<Clock::time_point()> _now;
  bool _pending = false;
  bool _scheduled = false;
  bool _saved_before = false;
  Clock::time_point _last_save{};
};

}  // namespace vocarel
