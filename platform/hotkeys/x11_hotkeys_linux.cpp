#include "platform/hotkeys/x11_hotkeys_linux.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <set>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/hotkeys/hotkey_requests.h"
#include "platform/hotkeys/x11_keys_linux.h"

namespace vocarel {

namespace {

// Xlib has one error handler for the whole process (the toolkit's own connection included), so
// ours answers only for the hot key connection of the thread it runs on and hands every other
// display's errors to the handler it replaced.
thread_local Display* t_hotkey_display = nullptr;
thread_local int t_last_error = Success;
std::atomic<XErrorHandler> s_previous_handler = nullptr;

int on_x_error(Display* display, XErrorEvent* error) {
  if (display == t_hotkey_display) {
    t_last_error = error->error_code;
    return 0;
  }
  XErrorHandler previous = s_previous_handler.load();
  return previous != nullptr ? previous(display, error) : 0;
}

void install_error_handler() {
  XErrorHandler replaced = XSetErrorHandler(on_x_error);
  if (replaced != on_x_error) s_previous_handler.store(replaced);
}

class X11Hotkeys final : public GlobalHotkeys {
 public:
  X11Hotkeys(Display* display, int wake_read, int wake_write, PostToInterface post)
      : _display(display),
        _wake_read(wake_read),
        _wake_write(wake_write),
        _post(std::move(post)),
        _requests([this] { _wake(); }) {
    _thread = std::thread([this] { _run(); });
  }

  ~X11Hotkeys() override {
    _requests.stop();
    _thread.join();
    close(_wake_read);
    close(_wake_write);
  }

  X11Hotkeys(const X11Hotkeys&) = delete;
  X11Hotkeys& operator=(const X11Hotkeys&) = delete;

  // The grab is made on the worker, which alone uses the connection; the caller waits for it.
  HotkeyBinding bind(const KeyCombination& combination, std::function<void()> action) override {
    return _requests.ask_bind(combination, std::move(action));
  }

  void unbind_all() override { _requests.ask_unbind_all(); }

 private:
  struct Grab {
    KeyCode code;
    unsigned int modifiers;
    std::function<void()> action;
  };

  void _wake() {
    const char byte = 1;
    // A full pipe already holds a wake-up the worker has yet to read.
    [[maybe_unused]] ssize_t written = write(_wake_write, &byte, 1);
  }

  void _run() {
    t_hotkey_display = _display;
    _bits = read_modifier_bits(_display);
    // Held keys then repeat as presses alone, which _held tells from new presses.
    XkbSetDetectableAutoRepeat(_display, True, nullptr);
    XFlush(_display);
    while (_requests.serve(
        [this](const KeyCombination& combination, std::function<void()> action) {
          return _grab(combination, std::move(action));
        },
        [this] { _ungrab_all(); })) {
      while (XPending(_display) > 0) {
        XEvent event;
        XNextEvent(_display, &event);
        _handle(event);
      }
      std::array<pollfd, 2> watched{{{ConnectionNumber(_display), POLLIN, 0}, {_wake_read, POLLIN, 0}}};
      if (poll(watched.data(), watched.size(), -1) < 0 && errno != EINTR) break;
      if ((watched[0].revents & (POLLHUP | POLLERR)) != 0) break;
      _drain_wake_pipe();
    }
    _retire();
  }

  std::array<unsigned int, 4> _lock_variants(unsigned int modifiers) const {
    // The server matches a grab's modifiers exactly, and NumLock and CapsLock count as modifiers.
    return {modifiers, modifiers | LockMask, modifiers | _bits.num_lock,
            modifiers | LockMask | _bits.num_lock};
  }

  HotkeyBinding _grab(const KeyCombination& combination, std::function<void()> action) {
    KeyCode code = XKeysymToKeycode(_display, keysym_for(combination.key));
    if (code == 0) return HotkeyBinding::unknown_key;
    unsigned int modifiers = modifier_mask(combination.modifiers, _bits);
    for (const Grab& grab : _grabs) {
      if (grab.code == code && grab.modifiers == modifiers) return HotkeyBinding::taken;
    }
    install_error_handler();
    Window root = DefaultRootWindow(_display);
    XSync(_display, False);
    t_last_error = Success;
    for (unsigned int variant : _lock_variants(modifiers)) {
      XGrabKey(_display, code, variant, root, False, GrabModeAsync, GrabModeAsync);
    }
    XSync(_display, False);
    if (t_last_error != Success) {
      // BadAccess: another client holds at least one of the variants; give back the others.
      int error = t_last_error;
      for (unsigned int variant : _lock_variants(modifiers)) XUngrabKey(_display, code, variant, root);
      XSync(_display, False);
      t_last_error = Success;
      return error == BadAccess ? HotkeyBinding::taken : HotkeyBinding::unavailable;
    }
    _grabs.push_back({code, modifiers, std::move(action)});
    return HotkeyBinding::bound;
  }

  void _ungrab_all() {
    Window root = DefaultRootWindow(_display);
    for (const Grab& grab : _grabs) {
      for (unsigned int variant : _lock_variants(grab.modifiers))
        XUngrabKey(_display, grab.code, variant, root);
    }
    XSync(_display, False);
    t_last_error = Success;
    _grabs.clear();
    _held.clear();
  }

  void _handle(const XEvent& event) {
    if (event.type == KeyRelease) {
      _held.erase(event.xkey.keycode);
      return;
    }
    if (event.type != KeyPress) return;
    unsigned int modifiers = significant_modifiers(event.xkey.state, _bits);
    for (const Grab& grab : _grabs) {
      if (grab.code != event.xkey.keycode || grab.modifiers != modifiers) continue;
      if (_held.insert(grab.code).second) _post(grab.action);
      return;
    }
  }

  void _drain_wake_pipe() {
    std::array<char, 64> bytes;
    while (read(_wake_read, bytes.data(), bytes.size()) > 0) {
    }
  }

  // Closing the connection releases every grab; requests that raced with the end are answered.
  void _retire() {
    _requests.retire();
    _grabs.clear();
    XCloseDisplay(_display);
    t_hotkey_display = nullptr;
  }

  Display* const _display;
  const int _wake_read;
  const int _wake_write;
  const PostToInterface _post;

  HotkeyRequests _requests;

  // The worker's alone.
  X11ModifierBits _bits;
  std::vector<Grab> _grabs;
  std::set<unsigned int> _held;

  std::thread _thread;  // last: it starts once everything above is built
};

}  // namespace

std::unique_ptr<GlobalHotkeys> make_x11_hotkeys(const char* display_name, PostToInterface post) {
  Display* display = XOpenDisplay(display_name);
  if (display == nullptr) return nullptr;
  std::array<int, 2> wake{};
  if (pipe2(wake.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
    XCloseDisplay(display);
    return nullptr;
  }
  try {
    return std::make_unique<X11Hotkeys>(display, wake[0], wake[1], std::move(post));
  } catch (const std::system_error&) {
    // No thread could be started for the connection.
    close(wake[0]);
    close(wake[1]);
    XCloseDisplay(display);
    return nullptr;
  }
}

}  // namespace vocarel
