/*
 * Binds the espeak-ng functions into one table at the first call and hands that table to later
 * callers.
 */
#include "platform/speech_synth/espeak_api_linux.h"

#include "platform/runtime_library/runtime_library.h"

namespace vocarel {

namespace {

EspeakApi load() {
  // Destroying this local does not unload the library, so the pointers copied out in api stay
  // valid.
  const RuntimeLibrary library("libespeak-ng.so.1", "espeak-ng");
  EspeakApi api;
  VOCAREL_BIND_LIBRARY_FUNCTIONS(VOCAREL_ESPEAK_FUNCTIONS, library, api);
  return api;
}

}  // namespace

const EspeakApi& espeak_api() { return load_once<EspeakApi, load>(); }

}  // namespace vocarel
