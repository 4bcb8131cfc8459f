// The operating system's speech synthesizer: espeak-ng on Linux, SAPI 5 on Windows.
#pragma once

#include <memory>

#include "core/synthesizer.h"

namespace vocarel {

// A new synthesizer instance; throws std::runtime_error when the synthesizer cannot be opened.
std::unique_ptr<SpeechSynthesizer> make_speech_synthesizer();

// Loads the synthesizer's library now, on the calling thread, where it is one loaded while
// the program runs. The system's loader serves one thread at a time, so a synthesizer then
// opened on a worker no longer holds up the libraries this thread loads meanwhile. A
// library that cannot be loaded is reported later, by make_speech_synthesizer.
void preload_speech_synthesizer();

}  // namespace vocarel
