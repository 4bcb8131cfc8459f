// The sound output's device choice over SDL, for the window.
#pragma once

#include <memory>

#include "core/audio_output.h"

namespace vocarel {

// The listener hears of falling back to the default and of returning, until the object goes.
std::unique_ptr<AudioOutput> make_audio_output(AudioOutputListener listener);

}  // namespace vocarel
