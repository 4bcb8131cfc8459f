// The functions of the system's espeak-ng the synthesizer calls, opened at their first use.
// espeak-ng parses what viewers write: it is the system's shared library, so the
// distribution's security fixes reach the program, and it is opened while the program runs
// because loading it (and the audio stack it links: PulseAudio, ALSA, libsndfile) at exec
// would delay the first window although nothing of it is needed before the voice list.
#pragma once

#include <espeak-ng/speak_lib.h>

#include "platform/runtime_library/library_functions.h"

// The espeak-ng functions the synthesizer calls (see library_functions.h).
#define VOCAREL_ESPEAK_FUNCTIONS(X) \
  X(espeak_, Initialize)            \
  X(espeak_, SetSynthCallback)      \
  X(espeak_, ListVoices)            \
  X(espeak_, SetVoiceByName)        \
  X(espeak_, SetParameter)          \
  X(espeak_, Synth)                 \
  X(espeak_, Synchronize)

namespace vocarel {

struct EspeakApi {
  VOCAREL_ESPEAK_FUNCTIONS(VOCAREL_LIBRARY_FUNCTION)
};

// Loads the library once (thread-safe) and returns its functions; throws
// std::runtime_error naming what is missing when it cannot be loaded.
const EspeakApi& espeak_api();

}  // namespace vocarel
