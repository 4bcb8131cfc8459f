// The platform's tone player: Beep on Windows, a generated sine through SDL elsewhere.
#pragma once

#include <memory>

#include "core/tone_player.h"

namespace vocarel {

std::unique_ptr<TonePlayer> make_tone_player();

}  // namespace vocarel
