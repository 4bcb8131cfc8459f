#include "platform/audio/mixer_api.h"

#include "platform/audio/sdl_api.h"
#include "platform/runtime_library/runtime_library.h"

namespace vocarel {

namespace {

#ifdef _WIN32
constexpr const char* MIXER_LIBRARY = "SDL2_mixer.dll";
#else
constexpr const char* MIXER_LIBRARY = "libSDL2_mixer-2.0.so.0";
#endif

MixerApi load() {
  // SDL2 first: the mixer's own reference to it then finds the copy already loaded.
  sdl_api();
  const RuntimeLibrary library(MIXER_LIBRARY, "SDL2_mixer");
  MixerApi api{};
  library.bind(api.Init, "Mix_Init");
  library.bind(api.OpenAudio, "Mix_OpenAudio");
  library.bind(api.CloseAudio, "Mix_CloseAudio");
  library.bind(api.QuerySpec, "Mix_QuerySpec");
  library.bind(api.LoadMUS, "Mix_LoadMUS");
  library.bind(api.FreeMusic, "Mix_FreeMusic");
  library.bind(api.VolumeMusic, "Mix_VolumeMusic");
  library.bind(api.PlayMusic, "Mix_PlayMusic");
  library.bind(api.PlayingMusic, "Mix_PlayingMusic");
  library.bind(api.HaltMusic, "Mix_HaltMusic");
  library.bind(api.QuickLoad_RAW, "Mix_QuickLoad_RAW");
  library.bind(api.FreeChunk, "Mix_FreeChunk");
  library.bind(api.PlayChannelTimed, "Mix_PlayChannelTimed");
  library.bind(api.Playing, "Mix_Playing");
  library.bind(api.SetPostMix, "Mix_SetPostMix");
  return api;
}

}  // namespace

const MixerApi& mixer_api() { return load_once<MixerApi, load>(); }

}  // namespace vocarel
