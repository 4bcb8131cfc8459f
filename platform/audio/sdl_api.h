// SDL2, loaded the first time sound is played or the microphone is opened instead of when
// the program starts. Debian's build of the library links the X11, Wayland, PulseAudio,
// ALSA and DRM client libraries; loading them at exec delayed the first window for a
// library nothing needs until then.
#pragma once

#include <SDL.h>

namespace vocarel {

// The SDL2 functions the program uses.
struct SdlApi {
  SDL_bool (*SetHint)(const char* name, const char* value);
  int (*InitSubSystem)(Uint32 flags);
  void (*QuitSubSystem)(Uint32 flags);
  const char* (*GetError)();
  const char* (*GetCurrentAudioDriver)();
  void (*Delay)(Uint32 ms);
  int (*GetNumAudioDevices)(int iscapture);
  SDL_AudioDeviceID (*OpenAudioDevice)(const char* device, int iscapture, const SDL_AudioSpec* desired,
                                       SDL_AudioSpec* obtained, int allowed_changes);
  void (*PauseAudioDevice)(SDL_AudioDeviceID dev, int pause_on);
  void (*CloseAudioDevice)(SDL_AudioDeviceID dev);
};

// Loads the library once (thread-safe) and returns its functions; throws
// std::runtime_error naming what is missing when it cannot be loaded.
const SdlApi& sdl_api();

}  // namespace vocarel
