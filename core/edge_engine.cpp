#include "core/edge_engine.h"

#include <algorithm>

#include "core/speech_queue.h"

namespace vocarel {

bool is_edge_voice(const std::string& voice_id) { return voice_id.starts_with(PREFIX); }
bool is_edge_voice(const std::optional<std::string>& voice_id) {
  return voice_id && is_edge_voice(*voice_id);
}
// The null test must come first, since a string_view cannot be built from a null pointer.
bool is_edge_voice(const char* voice_id) {
  return voice_id != nullptr && std::string_view(voice_id).starts_with(PREFIX);
}

std::vector<Voice> list_edge_voices() {
  std::vector<Voice> out;
  out.reserve(EDGE_VOICES.size());
  for (const auto& row : EDGE_VOICES)
    out.push_back({std::string(PREFIX) + std::string(row.name), std::string(row.display_name) + " (Neural)",
                   std::string(row.gender), std::nullopt});
  return out;
}

std::string _rate_to_percent(int rate) {
  // Double precision and truncation toward zero, as the integer form of the percentage gives.
  constexpr double neutral = NEUTRAL_RATE;
  const double exact = (static_cast<double>(rate) - neutral) / neutral * 100.0;
  const long percent = std::clamp(static_cast<long>(exact), -50L, 50L);
  return (percent < 0 ? "-" : "+") + std::to_string(percent < 0 ? -percent : percent) + "%";
}

std::string edge_voice_name(const std::string& voice_id) {
  return is_edge_voice(voice_id) ? voice_id.substr(PREFIX.size()) : voice_id;
}

}  // namespace vocarel
