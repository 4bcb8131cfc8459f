// The platform's tone player: a generated sine through SDL, which follows the chosen output
// device; on Windows, Beep while no device is chosen.
#pragma once

#include <memory>

#include "core/tone_player.h"

namespace vocarel {

std::unique_ptr<TonePlayer> make_tone_player();

// The sine through SDL's mixer, on the output device the mixer plays to.
std::unique_ptr<TonePlayer> make_sdl_tone_player();

#ifdef _WIN32
// Windows' Beep: the system's default device, with nothing to load.
std::unique_ptr<TonePlayer> make_beep_tone_player();
#endif

}  // namespace vocarel
