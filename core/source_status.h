// The states a live source and the voice listener report, and the words they are shown
// and logged with.
#pragma once

#include <string_view>

namespace vocarel {

enum class SourceStatus { stopped, waiting, connected, error };

enum class VoiceStatus { stopped, listening, error };

// "parado", "aguardando", "conectado" or "erro".
constexpr std::string_view status_word(SourceStatus status) {
  switch (status) {
    case SourceStatus::stopped:
      return "parado";
    case SourceStatus::waiting:
      return "aguardando";
    case SourceStatus::connected:
      return "conectado";
    case SourceStatus::error:
      return "erro";
  }
  return "parado";
}

// "parado", "ouvindo" or "erro".
constexpr std::string_view status_word(VoiceStatus status) {
  switch (status) {
    case VoiceStatus::stopped:
      return "parado";
    case VoiceStatus::listening:
      return "ouvindo";
    case VoiceStatus::error:
      return "erro";
  }
  return "parado";
}

}  // namespace vocarel
