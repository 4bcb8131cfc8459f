/*
 * Decides when a failing online voice is tried again and which local voice can speak in its place.
 * The retry time also marks the failing state: it stays set after the wait runs out, until the
 * online voice speaks, so a failed retry lengthens the wait instead of starting over.
 */
#include "core/online_voice_fallback.h"

#include <algorithm>

namespace vocarel {
namespace {

// "pt-BR" and "pt_br" alike, as synthesizers write language tags either way.
std::string normalized_tag(std::string_view tag) {
  std::string out(tag);
  for (char& c : out) {
    if (c == '_') c = '-';
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Expects a normalized tag, since it cuts at "-" alone; a tag without one comes back whole.
std::string primary_language(std::string_view tag) { return std::string(tag.substr(0, tag.find('-'))); }

}  // namespace

OnlineVoiceFallback::OnlineVoiceFallback(bool enabled, OnlineVoiceFallbackTimings timings)
    : _enabled(enabled), _timings(timings) {}

bool OnlineVoiceFallback::online_due(Clock::time_point now) const { return !_retry_at || now >= *_retry_at; }

bool OnlineVoiceFallback::online_failed(Clock::time_point now) {
  const bool first = !_retry_at.has_value();
  // With the default timings, failures in a row wait 60, 120, 240, 480 and then 600 seconds.
  _next_wait = first ? _timings.first_wait : std::min(_next_wait * 2, _timings.longest_wait);
  _retry_at = now + _next_wait;
  return first;
}

void OnlineVoiceFallback::online_spoke() {
  _retry_at.reset();
  _next_wait = std::chrono::seconds{0};
}

std::optional<std::string> stand_in_voice(const std::vector<SynthVoice>& local_voices,
                                          std::string_view online_voice_name) {
  // The online names read language-region-name: the tag is what comes before the last dash.
  const std::size_t last_dash = online_voice_name.rfind('-');
  if (last_dash == std::string_view::npos) return std::nullopt;
  // "pt-BR-AntonioNeural" gives "pt-br" here and "pt" as the language below.
  const std::string wanted = normalized_tag(online_voice_name.substr(0, last_dash));
  const std::string language = primary_language(wanted);
  const SynthVoice* same_language = nullptr;
  for (const auto& voice : local_voices) {
    for (const auto& reported : voice.languages) {
      const std::string tag = normalized_tag(reported);
      // A variant of the region ("pt-br-x-...") is still that region.
      if (tag == wanted || tag.starts_with(wanted + "-")) return voice.id;
      // Remembered rather than returned, because a later voice may still match the region.
      if (!same_language && primary_language(tag) == language) same_language = &voice;
    }
  }
  if (same_language) return same_language->id;
  return std::nullopt;
}

}  // namespace vocarel
