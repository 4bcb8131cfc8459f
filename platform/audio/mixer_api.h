// SDL2_mixer, loaded the first time sound is played instead of when the program starts.
// Debian's build of the library pulls in some fifty decoder and sound-server libraries
// (FluidSynth, JACK, PulseAudio, ...); loading them at exec doubled the time the main
// window took to appear, for a library nothing needs until the first phrase.
#pragma once

#include <SDL_mixer.h>

namespace vocarel {

// The SDL2_mixer functions the program uses.
struct MixerApi {
  int (*Init)(int flags);
  int (*OpenAudio)(int frequency, Uint16 format, int channels, int chunksize);
  void (*CloseAudio)();
  int (*QuerySpec)(int* frequency, Uint16* format, int* channels);
  Mix_Music* (*LoadMUS)(const char* file);
  void (*FreeMusic)(Mix_Music* music);
  int (*VolumeMusic)(int volume);
  int (*PlayMusic)(Mix_Music* music, int loops);
  int (*PlayingMusic)();
  int (*HaltMusic)();
  Mix_Chunk* (*QuickLoad_RAW)(Uint8* mem, Uint32 len);
  void (*FreeChunk)(Mix_Chunk* chunk);
  int (*PlayChannelTimed)(int channel, Mix_Chunk* chunk, int loops, int ticks);
  int (*Playing)(int channel);
  void (*SetPostMix)(void (*mix_func)(void* udata, Uint8* stream, int len), void* arg);
};

// Loads the library once (thread-safe) and returns its functions; throws
// std::runtime_error naming what is missing when it cannot be loaded.
const MixerApi& mixer_api();

}  // namespace vocarel
