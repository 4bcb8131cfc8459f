// ui_queue: an unbounded FIFO of event records. Many producers (workers and the
// interface thread itself), one consumer (the interface thread), which never blocks.
#pragma once

#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>

#include "core/events.h"

namespace vocarel {

class EventQueue {
 public:
  void put(Event event);
  // The oldest record, or nothing when the queue is empty; never waits.
  std::optional<Event> get_nowait();
  bool empty() const;
  std::size_t size() const;

 private:
  mutable std::mutex _mutex;
  std::deque<Event> _records;
};

}  // namespace vocarel
