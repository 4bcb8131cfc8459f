#include <mutex>
#include <stdexcept>
#include <string>

#include "platform/runtime_library/runtime_library.h"
#include "platform/speech_synth/espeak_api.h"

namespace vocarel {

namespace {

constexpr const char* ESPEAK_LIBRARY = "libespeak-ng.so.1";

template <class Fn>
void bind(void* library, Fn& slot, const char* name) {
  bind_runtime_symbol(library, slot, name, "espeak-ng");
}

EspeakApi load() {
  // The library stays loaded for the rest of the run, as its state is initialised once.
  std::string error;
  void* library = open_runtime_library(ESPEAK_LIBRARY, error);
  if (!library) throw std::runtime_error(error);
  EspeakApi api{};
  bind(library, api.Initialize, "espeak_Initialize");
  bind(library, api.SetSynthCallback, "espeak_SetSynthCallback");
  bind(library, api.ListVoices, "espeak_ListVoices");
  bind(library, api.SetVoiceByName, "espeak_SetVoiceByName");
  bind(library, api.SetParameter, "espeak_SetParameter");
  bind(library, api.Synth, "espeak_Synth");
  bind(library, api.Synchronize, "espeak_Synchronize");
  return api;
}

}  // namespace

const EspeakApi& espeak_api() {
  static std::mutex* guard = new std::mutex;
  static EspeakApi* api = nullptr;
  std::lock_guard lock(*guard);
  if (!api) api = new EspeakApi(load());  // a failed load throws and is tried again next time
  return *api;
}

}  // namespace vocarel
