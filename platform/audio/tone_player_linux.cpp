/*
 * Makes SDL play every tone on Linux, whether or not a device is chosen.
 */
#include "platform/audio/tone_player.h"

namespace vocarel {

std::unique_ptr<TonePlayer> make_tone_player() { return make_sdl_tone_player(); }

}  // namespace vocarel
