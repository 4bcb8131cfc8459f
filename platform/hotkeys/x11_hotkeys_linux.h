// Global shortcuts through key grabs on an X11 display, on a connection and a thread of their own.
#pragma once

#include <memory>

#include "core/global_hotkeys.h"

namespace vocarel {

// display_name as XOpenDisplay takes it (nullptr: $DISPLAY); nullptr when no display opens.
std::unique_ptr<GlobalHotkeys> make_x11_hotkeys(const char* display_name, PostToInterface post);

}  // namespace vocarel
