// The one place that builds the program's real parts: the speech queue over the system's
// synthesizer, the online voice client and the audio output; the voice catalogue; the live
// sources with their platform clients; the voice listener over the real recognizer; the tone
// player; and the desktop's question box and browser.
#pragma once

#include "core/runtime_settings.h"
#include "ui/app.h"

namespace vocarel {

// Every service address and key comes from settings, read once by main.
AppComponents default_components(const RuntimeSettings& settings);

}  // namespace vocarel
