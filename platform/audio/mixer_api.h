// SDL2_mixer, loaded the first time sound is played instead of when the program starts.
// Debian's build of the library pulls in some fifty decoder and sound-server libraries
// (FluidSynth, JACK, PulseAudio, ...); loading them at exec doubled the time the main
// window took to appear, for a library nothing needs until the first phrase.
#pragma once

#include <SDL_mixer.h>

#include "platform/runtime_library/library_functions.h"

// The SDL2_mixer functions the program and its benchmarks use (see library_functions.h).
#define VOCAREL_MIXER_FUNCTIONS(X) \
  X(Mix_, Init)                    \
  X(Mix_, OpenAudio)               \
  X(Mix_, OpenAudioDevice)         \
  X(Mix_, CloseAudio)              \
  X(Mix_, QuerySpec)               \
  X(Mix_, LoadMUS)                 \
  X(Mix_, FreeMusic)               \
  X(Mix_, VolumeMusic)             \
  X(Mix_, PlayMusic)               \
  X(Mix_, PlayingMusic)            \
  X(Mix_, HaltMusic)               \
  X(Mix_, GetMusicPosition)        \
  X(Mix_, SetMusicPosition)        \
  X(Mix_, QuickLoad_RAW)           \
  X(Mix_, LoadWAV_RW)              \
  X(Mix_, FreeChunk)               \
  X(Mix_, PlayChannelTimed)        \
  X(Mix_, Playing)                 \
  X(Mix_, SetPostMix)              \
  X(Mix_, HookMusic)               \
  X(Mix_, GetMusicHookData)

namespace vocarel {

struct MixerApi {
  VOCAREL_MIXER_FUNCTIONS(VOCAREL_LIBRARY_FUNCTION)
};

// Loads the library once (thread-safe) and returns its functions; throws
// std::runtime_error naming what is missing when it cannot be loaded.
const MixerApi& mixer_api();

}  // namespace vocarel
