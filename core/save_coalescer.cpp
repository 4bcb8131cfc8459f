#include "core/save_coalescer.h"

namespace vocarel {

SaveCoalescer::SaveCoalescer(std::function<void()> save,
                             std::function<void(std::chrono::milliseconds)> schedule,
                             std::function<Clock::time_point()> now)
    : _save(std::move(save)), _schedule(std::move(schedule)), _now(std::move(now)) {}

void SaveCoalescer::request() {
  _pending = true;
  if (_scheduled) return;  // the scheduled write will carry this step
  const auto now = _now();
  const auto since = now - _last_save;
  if (!_saved_before || since >= SAVE_INTERVAL) {
    _save_now(now);
    return;
  }
  _scheduled = true;
  _schedule(std::chrono::ceil<std::chrono::milliseconds>(SAVE_INTERVAL - since));
}

void SaveCoalescer::flush() {
  if (_pending) _save_now(_now());
}

void SaveCoalescer::due() {
  _scheduled = false;
  if (!_pending) return;  // a flush wrote it meanwhile
  const auto now = _now();
  const auto since = now - _last_save;
  if (since >= SAVE_INTERVAL) {
    _save_now(now);
  } else {
    _scheduled = true;
    _schedule(std::chrono::ceil<std::chrono::milliseconds>(SAVE_INTERVAL - since));
  }
}

void SaveCoalescer::_save_now(Clock::time_point now) {
  // A failed write leaves the step waiting for the next step, release or close, and counts
  // as a write for the interval, so a disk that refuses is not hammered at every step.
  _pending = false;
  _saved_before = true;
  _last_save = now;
  try {
    _save();
  } catch (...) {
    _pending = true;
    throw;
  }
}

}  // namespace vocarel
