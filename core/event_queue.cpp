#include "core/event_queue.h"

namespace vocarel {

namespace {
struct KindWord {
  std::string operator()(const MessageEvent&) const { return "message"; }
  std::string operator()(const StatusEvent&) const { return "status"; }
  std::string operator()(const ViewerCountEvent&) const { return "viewer_count"; }
  std::string operator()(const TopViewersEvent&) const { return "top_viewers"; }
  std::string operator()(const VoiceStatusEvent&) const { return "voice_status"; }
  std::string operator()(const VoiceCommandEvent&) const { return "voice_command"; }
  std::string operator()(const SpeechFailureEvent&) const { return "speech_failure"; }
  std::string operator()(const RoomFoundEvent&) const { return "room_found"; }
  std::string operator()(const ChatDeletion&) const { return "deletion"; }
};
}  // namespace

std::string event_kind(const Event& event) { return std::visit(KindWord{}, event); }

void EventQueue::set_wake(std::function<void()> wake) {
  std::lock_guard lock(_mutex);
  _wake = std::move(wake);
  _wake_sent = false;
  if (_wake && !_records.empty()) {
    _wake_sent = true;
    _wake();
  }
}

// The wake-up is called under the lock: set_wake can then promise the old one is done, and
// it is called once per batch, not per record, so the lock is held no longer in a burst.
void EventQueue::put(Event event) {
  std::lock_guard lock(_mutex);
  _records.push_back(std::move(event));
  if (_wake && !_wake_sent) {
    _wake_sent = true;
    _wake();
  }
}

std::optional<Event> EventQueue::get_nowait() {
  std::lock_guard lock(_mutex);
  if (_records.empty()) {
    _wake_sent = false;
    return std::nullopt;
  }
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
