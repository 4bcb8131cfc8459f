// Desktop-wide key combinations that work while another program has the focus (the streamer is
// usually in a game or the broadcasting software): what the window needs of the operating
// system's global shortcut facility. platform/hotkeys implements it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/key_combination.h"

namespace vocarel {

enum class HotkeyBinding : std::uint8_t {
  bound,        // the combination now runs the action
  taken,        // another program (or another action here) already holds the combination
  unknown_key,  // the keyboard layout in use has no such key
  unavailable,  // this session offers no global shortcuts (a Wayland-only desktop, a lost display)
};

// Runs a task on the interface thread, later; the window passes one built on its event loop.
using PostToInterface = std::function<void(std::function<void()>)>;

class GlobalHotkeys {
 public:
  virtual ~GlobalHotkeys() = default;
  // Registers combination for the whole desktop. Each press (a held key's repeats not counted)
  // hands action to the post function given at construction, so it runs on the interface thread.
  // Blocks until the system has answered; anything but bound leaves nothing registered.
  virtual HotkeyBinding bind(const KeyCombination& combination, std::function<void()> action) = 0;
  // Releases every combination; a press already posted may still run its action once.
  virtual void unbind_all() = 0;
};

// The user's words for an outcome other than bound, in the current language, naming the
// combination; empty for bound.
std::string hotkey_binding_problem(HotkeyBinding outcome, const KeyCombination& combination);

}  // namespace vocarel
