#include <windows.h>

#include <array>
#include <future>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/hotkeys/hotkey_requests.h"
#include "platform/hotkeys/system_hotkeys.h"
#include "platform/hotkeys/unavailable_hotkeys.h"

namespace vocarel {

namespace {

constexpr std::array<UINT, NAMED_KEY_COUNT> NAMED_VIRTUAL_KEYS{
    VK_SPACE, VK_TAB,  VK_RETURN, VK_ESCAPE, VK_BACK,  VK_INSERT, VK_DELETE, VK_HOME,     VK_END,
    VK_PRIOR, VK_NEXT, VK_LEFT,   VK_UP,     VK_RIGHT, VK_DOWN,   VK_PAUSE,  VK_SNAPSHOT, VK_SCROLL,
};

UINT virtual_key_for(const Key& key) {
  switch (key.kind) {
    case Key::Kind::letter:
      return 'A' + key.index;
    case Key::Kind::digit:
      return '0' + key.index;
    case Key::Kind::function:
      return VK_F1 + (key.index - 1);
    case Key::Kind::named:
      return NAMED_VIRTUAL_KEYS[key.index];
  }
  return 0;
}

UINT modifier_flags(const Modifiers& modifiers) {
  // A held combination then sends one WM_HOTKEY, not one per keyboard repeat.
  UINT flags = MOD_NOREPEAT;
  if (modifiers.ctrl) flags |= MOD_CONTROL;
  if (modifiers.alt) flags |= MOD_ALT;
  if (modifiers.shift) flags |= MOD_SHIFT;
  if (modifiers.super) flags |= MOD_WIN;
  return flags;
}

// Wakes the worker to read its requests (or to stop).
constexpr UINT REQUESTS_WAITING = WM_APP + 1;

// Hot keys registered with no window belong to the thread that registered them and arrive in its
// message queue, so one thread registers them all and runs the loop that receives them.
class WindowsHotkeys final : public GlobalHotkeys {
 public:
  // The worker serves every waiting request at each wake-up, so one lost wake-up (a full queue)
  // only delays a request until the next.
  explicit WindowsHotkeys(PostToInterface post)
      : _post(std::move(post)),
        _requests([this] { PostThreadMessageW(_thread_id, REQUESTS_WAITING, 0, 0); }) {
    std::promise<DWORD> started;
    std::future<DWORD> thread_id = started.get_future();
    _thread = std::thread([this, &started] { _run(started); });
    _thread_id = thread_id.get();
  }

  ~WindowsHotkeys() override {
    _requests.stop();
    _thread.join();
  }

  WindowsHotkeys(const WindowsHotkeys&) = delete;
  WindowsHotkeys& operator=(const WindowsHotkeys&) = delete;

  HotkeyBinding bind(const KeyCombination& combination, std::function<void()> action) override {
    return _requests.ask_bind(combination, std::move(action));
  }

  void unbind_all() override { _requests.ask_unbind_all(); }

 private:
  struct Registration {
    int id;
    UINT virtual_key;
    UINT flags;
    std::function<void()> action;
  };

  void _run(std::promise<DWORD>& started) {
    MSG message;
    // A thread has a message queue once it asks for a message; PostThreadMessageW needs one.
    PeekMessageW(&message, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
    started.set_value(GetCurrentThreadId());
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
      if (message.message == WM_HOTKEY) {
        _pressed(static_cast<int>(message.wParam));
      } else if (message.message == REQUESTS_WAITING &&
                 !_requests.serve(
                     [this](const KeyCombination& combination, std::function<void()> action) {
                       return _register(combination, std::move(action));
                     },
                     [this] { _unregister_all(); })) {
        break;
      }
    }
    _retire();
  }

  HotkeyBinding _register(const KeyCombination& combination, std::function<void()> action) {
    UINT virtual_key = virtual_key_for(combination.key);
    UINT flags = modifier_flags(combination.modifiers);
    for (const Registration& registration : _registrations) {
      if (registration.virtual_key == virtual_key && registration.flags == flags) return HotkeyBinding::taken;
    }
    int id = _next_id++;
    // Windows refuses a combination another program holds (ERROR_HOTKEY_ALREADY_REGISTERED) and
    // the few it keeps for itself, such as F12 alone for the debugger: either way it is in use.
    if (!RegisterHotKey(nullptr, id, flags, virtual_key)) return HotkeyBinding::taken;
    _registrations.push_back({id, virtual_key, flags, std::move(action)});
    return HotkeyBinding::bound;
  }

  void _unregister_all() {
    for (const Registration& registration : _registrations) UnregisterHotKey(nullptr, registration.id);
    _registrations.clear();
  }

  void _pressed(int id) {
    for (const Registration& registration : _registrations) {
      if (registration.id == id) {
        _post(registration.action);
        return;
      }
    }
  }

  void _retire() {
    _requests.retire();
    _unregister_all();
  }

  const PostToInterface _post;

  HotkeyRequests _requests;

  // The worker's alone. Ids below 0xC000 are the ones a program may choose itself.
  std::vector<Registration> _registrations;
  int _next_id = 1;

  DWORD _thread_id = 0;
  std::thread _thread;
};

}  // namespace

std::unique_ptr<GlobalHotkeys> make_global_hotkeys(PostToInterface post) {
  try {
    return std::make_unique<WindowsHotkeys>(std::move(post));
  } catch (const std::system_error&) {
    // No thread could be started for the message loop.
    return std::make_unique<UnavailableHotkeys>();
  }
}

}  // namespace vocarel
