// The operating system's speech synthesizer: espeak-ng on Linux, SAPI 5 on Windows.
#pragma once

#include <memory>

#include "core/synthesizer.h"

namespace vocarel {

// A new synthesizer instance; throws std::runtime_error when the synthesizer cannot be opened.
std::unique_ptr<SpeechSynthesizer> make_speech_synthesizer();

}  // namespace vocarel
