// What the interface thread asks of a hot-key thread, and the answers. Only that thread may
// use its window-system connection (X11) or own the registrations (Windows), so binding and
// unbinding are handed to it and waited for; the wake function makes it look at the queue.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <utility>

#include "core/global_hotkeys.h"

namespace vocarel {

class HotkeyRequests {
 public:
  using Bind = std::function<HotkeyBinding(const KeyCombination&, std::function<void()>)>;

  explicit HotkeyRequests(std::function<void()> wake) : _wake(std::move(wake)) {}

  // On the asking thread: queued, woken and waited for; unavailable at once when the hot-key
  // thread has ended.
  HotkeyBinding ask_bind(const KeyCombination& combination, std::function<void()> action) {
    return _ask(Request{Request::Kind::bind, combination, std::move(action), {}});
  }
  void ask_unbind_all() { _ask(Request{Request::Kind::unbind_all, {}, {}, {}}); }

  // On the owner's side as it goes: the next serve() says to stop.
  void stop() {
    {
      std::lock_guard lock(_mutex);
      _stopping = true;
    }
    _wake();
  }

  // On the hot-key thread: answers every waiting request; false once stop() was called.
  bool serve(const Bind& bind, const std::function<void()>& unbind_all) {
    std::deque<Request> requests;
    bool stopping = false;
    {
      std::lock_guard lock(_mutex);
      requests.swap(_requests);
      stopping = _stopping;
    }
    for (Request& request : requests) {
      if (request.kind == Request::Kind::bind) {
        request.answer.set_value(bind(request.combination, std::move(request.action)));
      } else {
        unbind_all();
        request.answer.set_value(HotkeyBinding::bound);
      }
    }
    return !stopping;
  }

  // On the hot-key thread as it ends: no request is taken from here on, and those that raced
  // with the end are answered unavailable.
  void retire() {
    std::deque<Request> left;
    {
      std::lock_guard lock(_mutex);
      _worker_gone = true;
      left.swap(_requests);
    }
    for (Request& request : left) request.answer.set_value(HotkeyBinding::unavailable);
  }

 private:
  struct Request {
    enum class Kind : std::uint8_t { bind, unbind_all };
    Kind kind;
    KeyCombination combination;
    std::function<void()> action;
    std::promise<HotkeyBinding> answer;
  };

  HotkeyBinding _ask(Request request) {
    std::future<HotkeyBinding> answer = request.answer.get_future();
    {
      std::lock_guard lock(_mutex);
      if (_worker_gone) return HotkeyBinding::unavailable;
      _requests.push_back(std::move(request));
    }
    _wake();
    return answer.get();
  }

  const std::function<void()> _wake;
  std::mutex _mutex;
  std::deque<Request> _requests;  // guarded by _mutex
  bool _stopping = false;         // guarded by _mutex
  bool _worker_gone = false;      // guarded by _mutex
};

}  // namespace vocarel
