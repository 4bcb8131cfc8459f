/*
 * Finds SDL2 under the platform's file name and binds its functions into one table; no subsystem
 * is started here, that is left to the callers.
 */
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
  SdlApi api;
  VOCAREL_BIND_LIBRARY_FUNCTIONS(VOCAREL_SDL_FUNCTIONS, library, api);
  return api;
}

}  // namespace

const SdlApi& sdl_api() { return load_once<SdlApi, load>(); }

}  // namespace vocarel
