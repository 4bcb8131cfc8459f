#include "platform/audio/sdl_api.h"

#include <mutex>
#include <stdexcept>
#include <string>

#include "platform/runtime_library/runtime_library.h"

namespace vocarel {

namespace {

#ifdef _WIN32
constexpr const char* SDL_LIBRARY = "SDL2.dll";
#else
constexpr const char* SDL_LIBRARY = "libSDL2-2.0.so.0";
#endif

template <class Fn>
void bind(void* library, Fn& slot, const char* name) {
  bind_runtime_symbol(library, slot, name, "SDL2");
}

SdlApi load() {
  // The library stays loaded for the rest of the run: playback or capture may still be
  // under way on a worker while the process exits.
  std::string error;
  void* library = open_runtime_library(SDL_LIBRARY, error);
  if (!library) throw std::runtime_error(error);
  SdlApi api{};
  bind(library, api.SetHint, "SDL_SetHint");
  bind(library, api.InitSubSystem, "SDL_InitSubSystem");
  bind(library, api.QuitSubSystem, "SDL_QuitSubSystem");
  bind(library, api.GetError, "SDL_GetError");
  bind(library, api.Delay, "SDL_Delay");
  bind(library, api.GetNumAudioDevices, "SDL_GetNumAudioDevices");
  bind(library, api.OpenAudioDevice, "SDL_OpenAudioDevice");
  bind(library, api.PauseAudioDevice, "SDL_PauseAudioDevice");
  bind(library, api.CloseAudioDevice, "SDL_CloseAudioDevice");
  return api;
}

}  // namespace

const SdlApi& sdl_api() {
  static std::mutex* guard = new std::mutex;
  static SdlApi* api = nullptr;
  std::lock_guard lock(*guard);
  if (!api) api = new SdlApi(load());  // a failed load throws and is tried again next time
  return *api;
}

}  // namespace vocarel
