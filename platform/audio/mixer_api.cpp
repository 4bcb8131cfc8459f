#include "platform/audio/mixer_api.h"

#include <mutex>
#include <stdexcept>
#include <string>

#include "platform/audio/sdl_api.h"
#include "platform/runtime_library/runtime_library.h"

namespace vocarel {

namespace {

#ifdef _WIN32
constexpr const char* MIXER_LIBRARY = "SDL2_mixer.dll";
#else
constexpr const char* MIXER_LIBRARY = "libSDL2_mixer-2.0.so.0";
#endif

template <class Fn>
void bind(void* library, Fn& slot, const char* name) {
  bind_runtime_symbol(library, slot, name, "SDL2_mixer");
}

MixerApi load() {
  // The library stays loaded for the rest of the run: playback may still be under way
  // on a worker while the process exits.
  // SDL2 first: the mixer's own reference to it then finds the copy already loaded.
  sdl_api();
  std::string error;
  void* library = open_runtime_library(MIXER_LIBRARY, error);
  if (!library) throw std::runtime_error(error);
  MixerApi api{};
  bind(library, api.Init, "Mix_Init");
  bind(library, api.OpenAudio, "Mix_OpenAudio");
  bind(library, api.QuerySpec, "Mix_QuerySpec");
  bind(library, api.LoadMUS, "Mix_LoadMUS");
  bind(library, api.FreeMusic, "Mix_FreeMusic");
  bind(library, api.VolumeMusic, "Mix_VolumeMusic");
  bind(library, api.PlayMusic, "Mix_PlayMusic");
  bind(library, api.PlayingMusic, "Mix_PlayingMusic");
  bind(library, api.QuickLoad_RAW, "Mix_QuickLoad_RAW");
  bind(library, api.FreeChunk, "Mix_FreeChunk");
  bind(library, api.PlayChannelTimed, "Mix_PlayChannelTimed");
  bind(library, api.Playing, "Mix_Playing");
  bind(library, api.SetPostMix, "Mix_SetPostMix");
  return api;
}

}  // namespace

const MixerApi& mixer_api() {
  static std::mutex* guard = new std::mutex;
  static MixerApi* api = nullptr;
  std::lock_guard lock(*guard);
  if (!api) api = new MixerApi(load());  // a failed load throws and is tried again next time
  return *api;
}

}  // namespace vocarel
