// The online path of the speech queue (Edge neural voices rendered to MP3 and played through
// SDL2_mixer) and the table of the twelve online voices of the catalogue.
#pragma once

#include <array>
#include <filesystem>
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
  std::string_view name;          // the service's voice name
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

// Signed percent of the online client: (rate - 175) / 175 * 100 truncated, clamped to -50..+50.
std::string _rate_to_percent(int rate);

// Renders text in the online voice (voice_id with or without PREFIX) to an MP3 file, on an event
// loop of its own, and returns once the file is complete. Throws on any failure.
void synth_to_mp3(const std::string& text, const std::string& voice_id, const std::filesystem::path& mp3_path,
                  int rate = 175);

// Plays the MP3 once at volume 0..1 (clamped) and returns when it has ended. Throws on failure.
void play_mp3(const std::filesystem::path& mp3_path, double volume = 1.0);

}  // namespace vocarel
