// Lets a disconnect abort the network operation an attempt is waiting for. Everything runs
// on the attempt's loop thread, so there is no locking.
#pragma once

#include <functional>
#include <map>
#include <stdexcept>

namespace vocarel {

// Thrown by an operation that ended because its attempt was cancelled.
class OperationCancelled : public std::runtime_error {
 public:
  OperationCancelled() : std::runtime_error("cancelled") {}
};

class Canceller {
 public:
  class Scope {
   public:
    Scope(Canceller& owner, int id) : _owner(&owner), _id(id) {}
    Scope(Scope&& other) noexcept : _owner(other._owner), _id(other._id) { other._owner = nullptr; }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
    Scope& operator=(Scope&&) = delete;
    ~Scope() {
      if (_owner) _owner->_hooks.erase(_id);
    }

   private:
    Canceller* _owner;
    int _id;
  };

  // `hook` aborts one operation in progress; it runs at most once, on cancel().
  [[nodiscard]] Scope watch(std::function<void()> hook) {
    const int id = _next_id++;
    if (_cancelled) {
      hook();
    } else {
      _hooks.emplace(id, std::move(hook));
    }
    return Scope(*this, id);
  }

  void cancel() {
    if (_cancelled) return;
    _cancelled = true;
    auto hooks = std::move(_hooks);
    _hooks.clear();
    for (auto& [id, hook] : hooks) hook();
  }

  bool cancelled() const { return _cancelled; }
  void throw_if_cancelled() const {
    if (_cancelled) throw OperationCancelled();
  }

 private:
  std::map<int, std::function<void()>> _hooks;
  int _next_id = 0;
  bool _cancelled = false;
};

}  // namespace vocarel
