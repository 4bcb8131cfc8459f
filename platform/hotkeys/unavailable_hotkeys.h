// Global shortcuts for a session that has none: every bind says so.
#pragma once

#include "core/global_hotkeys.h"

namespace vocarel {

class UnavailableHotkeys final : public GlobalHotkeys {
 public:
  HotkeyBinding bind(const KeyCombination&, std::function<void()>) override {
    return HotkeyBinding::unavailable;
  }
  void unbind_all() override {}
};

}  // namespace vocarel
