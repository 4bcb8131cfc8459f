// ui_queue: an unbounded FIFO of event records. Many producers (workers and the
// interface thread itself), one consumer (the interface thread), which never blocks.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

#include "core/events.h"

namespace vocarel {

class EventQueue {
 public:
  // The consumer's wake-up: called by put, on the producer's thread, for the first record
  // after the consumer last found the queue empty, and at once when records already wait.
  // It only asks the consumer to come (it must not call back into the queue). An empty
  // function stops the calls; once set_wake returns, no call of the old one is under way.
  void set_wake(std::function<void()> wake);
  void put(Event event);
  // The oldest record, or nothing when the queue is empty; never waits. Finding it empty
  // re-arms the wake-up, so a consumer that drains the queue is called for the next record.
  std::optional<Event> get_nowait();
  bool empty() const;
  std::size_t size() const;

 private:
  mutable std::mutex _mutex;
  std::deque<Event> _records;
  std::function<void()> _wake;
  bool _wake_sent = false;  // the consumer was called and has not found the queue empty since
};

}  // namespace vocarel
