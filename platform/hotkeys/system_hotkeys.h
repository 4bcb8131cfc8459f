// The operating system's global shortcuts for the composition root: X11 key grabs on Linux,
// RegisterHotKey on Windows.
#pragma once

#include <memory>

#include "core/global_hotkeys.h"

namespace vocarel {

// Actions of pressed combinations go through post. Where the session has no global shortcut
// facility (a Linux desktop without an X display), every bind answers unavailable.
std::unique_ptr<GlobalHotkeys> make_global_hotkeys(PostToInterface post);

}  // namespace vocarel
