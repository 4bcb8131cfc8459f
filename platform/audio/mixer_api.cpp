#include "platform/audio/mixer_api.h"

#include "platform/audio/sdl_api.h"
#include "platform/runtime_library/runtime_library.h"

namespace vocarel {

namespace {

#ifdef _WIN32
constexpr const char* MIXER_LIBRARY = "SDL2_mixer.dll";
#else
// The versioned name is the one installed with the runtime package; the plain ".so" link usually
// comes with the development files.
constexpr const char* MIXER_LIBRARY = "libSDL2_mixer-2.0.so.0";
#endif

MixerApi load() {
  // SDL2 first: the mixer's own reference to it then finds the copy already loaded.
  sdl_api();
  const RuntimeLibrary library(MIXER_LIBRARY, "SDL2_mixer");
  MixerApi api;
  VOCAREL_BIND_LIBRARY_FUNCTIONS(VOCAREL_MIXER_FUNCTIONS, library, api);
  return api;
}

}  // namespace

const MixerApi& mixer_api() { return load_once<MixerApi, load>(); }

}  // namespace vocarel
