#include "platform/audio/sdl_api.h"

#include "platform/runtime_library/runtime_library.h"

namespace vocarel {

namespace {

#ifdef _WIN32
constexpr const char* SDL_LIBRARY = "SDL2.dll";
#else
constexpr const char* SDL_LIBRARY = "libSDL2-2.0.so.0";
#endif

SdlApi load() {
  const RuntimeLibrary library(SDL_LIBRARY, "SDL2");
  SdlApi api{};
  library.bind(api.SetHint, "SDL_SetHint");
  library.bind(api.InitSubSystem, "SDL_InitSubSystem");
  library.bind(api.QuitSubSystem, "SDL_QuitSubSystem");
  library.bind(api.GetError, "SDL_GetError");
  library.bind(api.GetCurrentAudioDriver, "SDL_GetCurrentAudioDriver");
  library.bind(api.Delay, "SDL_Delay");
  library.bind(api.GetNumAudioDevices, "SDL_GetNumAudioDevices");
  library.bind(api.OpenAudioDevice, "SDL_OpenAudioDevice");
  library.bind(api.PauseAudioDevice, "SDL_PauseAudioDevice");
  library.bind(api.CloseAudioDevice, "SDL_CloseAudioDevice");
  return api;
}

}  // namespace

const SdlApi& sdl_api() { return load_once<SdlApi, load>(); }

}  // namespace vocarel
