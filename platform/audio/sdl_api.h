// SDL2, loaded the first time sound is played or the microphone is opened instead of when
// the program starts. Debian's build of the library links the X11, Wayland, PulseAudio,
// ALSA and DRM client libraries; loading them at exec delayed the first window for a
// library nothing needs until then.
#pragma once

#include <SDL.h>

#include "platform/runtime_library/library_functions.h"

// The SDL2 functions the program uses (see library_functions.h).
#define VOCAREL_SDL_FUNCTIONS(X) \
  X(SDL_, SetHint)               \
  X(SDL_, InitSubSystem)         \
  X(SDL_, QuitSubSystem)         \
  X(SDL_, GetError)              \
  X(SDL_, GetCurrentAudioDriver) \
  X(SDL_, Delay)                 \
  X(SDL_, GetNumAudioDevices)    \
  X(SDL_, GetAudioDeviceName)    \
  X(SDL_, PeepEvents)            \
  X(SDL_, FlushEvents)           \
  X(SDL_, OpenAudioDevice)       \
  X(SDL_, PauseAudioDevice)      \
  X(SDL_, CloseAudioDevice)      \
  X(SDL_, NewAudioStream)        \
  X(SDL_, AudioStreamPut)        \
  X(SDL_, AudioStreamGet)        \
  X(SDL_, AudioStreamAvailable)  \
  X(SDL_, AudioStreamFlush)      \
  X(SDL_, FreeAudioStream)       \
  X(SDL_, RWFromConstMem)

namespace vocarel {

struct SdlApi {
  VOCAREL_SDL_FUNCTIONS(VOCAREL_LIBRARY_FUNCTION)
};

// Loads the library once (thread-safe) and returns its functions; throws
// std::runtime_error naming what is missing when it cannot be loaded.
const SdlApi& sdl_api();

}  // namespace vocarel
