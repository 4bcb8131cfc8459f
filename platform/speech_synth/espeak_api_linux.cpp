/*
 * Fills the espeak-ng function table on first use, one bind per field.
 */
#include "platform/runtime_library/runtime_library.h"
#include "platform/speech_synth/espeak_api.h"

namespace vocarel {

namespace {

constexpr const char* ESPEAK_LIBRARY = "libespeak-ng.so.1";

EspeakApi load() {
  // This local goes away on return, yet the pointers stay valid because RuntimeLibrary never
  // unloads.
  const RuntimeLibrary library(ESPEAK_LIBRARY, "espeak-ng");
  EspeakApi api{};
  // A missing function throws, so no partly filled table is returned.
  library.bind(api.Initialize, "espeak_Initialize");
  library.bind(api.SetSynthCallback, "espeak_SetSynthCallback");
  library.bind(api.ListVoices, "espeak_ListVoices");
  library.bind(api.SetVoiceByName, "espeak_SetVoiceByName");
  library.bind(api.SetParameter, "espeak_SetParameter");
  library.bind(api.Synth, "espeak_Synth");
  library.bind(api.Synchronize, "espeak_Synchronize");
  return api;
}

}  // namespace

const EspeakApi& espeak_api() { return load_once<EspeakApi, load>(); }

}  // namespace vocarel
