/*
 * Passes event records between threads in arrival order, with one mutex guarding every access to
 * the deque, and names a record's kind by visiting the variant.
 */
#include "core/event_queue.h"

namespace vocarel {

namespace {
// One overload per alternative of Event, so a new alternative without its own does not compile.
struct KindWord {
  std::string operator()(const MessageEvent&) const { return "message"; }
  std::string operator()(const StatusEvent&) const { return "status"; }
  std::string operator()(const ViewerCountEvent&) const { return "viewer_count"; }
  std::string operator()(const TopViewersEvent&) const { return "top_viewers"; }
  std::string operator()(const VoiceStatusEvent&) const { return "voice_status"; }
  std::string operator()(const VoiceCommandEvent&) const { return "voice_command"; }
  std::string operator()(const SpeechFailureEvent&) const { return "speech_failure"; }
  std::string operator()(const UnknownEvent& e) const { return e.kind; }
};
}  // namespace

std::string event_kind(const Event& event) { return std::visit(KindWord{}, event); }

void EventQueue::put(Event event) {
  std::lock_guard lock(_mutex);
  _records.push_back(std::move(event));
}

// The emptiness test and the removal share one lock, so no other thread can take the record in
// between.
std::optional<Event> EventQueue::get_nowait() {
  std::lock_guard lock(_mutex);
  if (_records.empty()) return std::nullopt;
  Event front = std::move(_records.front());
  _records.pop_front();
  return front;
}

// A snapshot: another thread may change the queue as soon as the lock is released.
bool EventQueue::empty() const {
  std::lock_guard lock(_mutex);
  return _records.empty();
}

std::size_t EventQueue::size() const {
  std::lock_guard lock(_mutex);
  return _records.size();
}

}  // namespace vocarel
