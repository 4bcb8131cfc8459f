// espeak-ng, loaded when the first synthesizer is opened instead of when the program starts:
// the library links the PulseAudio and ALSA clients for an audio output we never use (we
// take the samples ourselves), and loading them at exec delayed the first window.
#pragma once

#include <espeak-ng/speak_lib.h>

namespace vocarel {

// The espeak-ng functions the program uses.
struct EspeakApi {
  int (*Initialize)(espeak_AUDIO_OUTPUT output, int buflength, const char* path, int options);
  void (*SetSynthCallback)(t_espeak_callback* callback);
  const espeak_VOICE** (*ListVoices)(espeak_VOICE* voice_spec);
  espeak_ERROR (*SetVoiceByName)(const char* name);
  espeak_ERROR (*SetParameter)(espeak_PARAMETER parameter, int value, int relative);
  espeak_ERROR (*Synth)(const void* text, size_t size, unsigned int position,
                        espeak_POSITION_TYPE position_type, unsigned int end_position, unsigned int flags,
                        unsigned int* unique_identifier, void* user_data);
  espeak_ERROR (*Synchronize)();
};

// Loads the library once (thread-safe) and returns its functions; throws
// std::runtime_error naming what is missing when it cannot be loaded.
const EspeakApi& espeak_api();

}  // namespace vocarel
