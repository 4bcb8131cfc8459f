/*
 * Tries X11 on the default display and otherwise hands out an object that refuses every bind.
 */
#include <utility>

#include "platform/hotkeys/system_hotkeys.h"
#include "platform/hotkeys/unavailable_hotkeys.h"
#include "platform/hotkeys/x11_hotkeys_linux.h"

namespace vocarel {

std::unique_ptr<GlobalHotkeys> make_global_hotkeys(PostToInterface post) {
  if (auto x11 = make_x11_hotkeys(nullptr, std::move(post))) return x11;
  return std::make_unique<UnavailableHotkeys>();
}

}  // namespace vocarel
