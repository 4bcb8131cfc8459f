// The online voices of the speech queue: which voice ids name one, the table of the twelve
// online voices of the catalogue, and the service's terms for a voice and a rate.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/voice_info.h"

namespace vocarel {

inline constexpr std::string_view PREFIX = "edge:";

// Present, non-empty and beginning with PREFIX (case-sensitive).
bool is_edge_voice(const std::optional<std::string>& voice_id);
bool is_edge_voice(const std::string& voice_id);
bool is_edge_voice(const char* voice_id);

struct EdgeVoiceRow {
  std::string_view name;  // the service's voice name
  std::string_view display_name;
  std::string_view gender;
};

inline constexpr std::array<EdgeVoiceRow, 12> EDGE_VOICES = {{
    {"pt-BR-AntonioNeural", "Antonio - Portugues (Brasil)", "Masculina"},
    {"pt-BR-FranciscaNeural", "Francisca - Portugues (Brasil)", "Feminina"},
    {"en-US-GuyNeural", "Guy - English (US)", "Masculina"},
    {"en-US-AriaNeural", "Aria - English (US)", "Feminina"},
    {"es-ES-AlvaroNeural", "Alvaro - Espanol", "Masculina"},
    {"es-ES-ElviraNeural", "Elvira - Espanol", "Feminina"},
    {"fr-FR-HenriNeural", "Henri - Francais", "Masculina"},
    {"fr-FR-DeniseNeural", "Denise - Francais", "Feminina"},
    {"de-DE-ConradNeural", "Conrad - Deutsch", "Masculina"},
    {"de-DE-KatjaNeural", "Katja - Deutsch", "Feminina"},
    {"it-IT-DiegoNeural", "Diego - Italiano", "Masculina"},
    {"it-IT-ElsaNeural", "Elsa - Italiano", "Feminina"},
}};

// The twelve online voices in table order.
std::vector<Voice> list_edge_voices();

// Signed percent of the online client: (rate - NEUTRAL_RATE) / NEUTRAL_RATE * 100 truncated, clamped to
// -50..+50.
std::string _rate_to_percent(int rate);

// The service's short name of an online voice: voice_id without PREFIX ("edge:pt-BR-AntonioNeural"
// gives "pt-BR-AntonioNeural"); an id without the prefix comes back as it is.
std::string edge_voice_name(const std::string& voice_id);

}  // namespace vocarel
