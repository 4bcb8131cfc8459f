// The live sources the window reads, one entry each: the platform key that names the source
// in records, settings and logs, the names a streamer reads and hears, the narrator whose
// voice speaks it, and its settings. A further platform is one entry here plus its client.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "core/setting_keys.h"

namespace vocarel {

// Which client a source runs; both TikTok accounts share one.
enum class SourceKind { tiktok, youtube, twitch, kick };

// A narrator is one voice setting: both TikTok accounts speak with the "tiktok" narrator.
struct Narrator {
  std::string_view key;            // "tiktok", "youtube": the speech queue's narrator key
  setting::TextKey voice;          // the voice id it speaks with
  std::string_view label_key;      // string key of its voice menu's label
  std::string_view platform_name;  // the platform as the "hear it" button names it
};

inline constexpr std::array<Narrator, 4> NARRATORS{{
    {"tiktok", {{}, "voice_tiktok", ""}, "voice_tiktok_label", "TikTok"},
    {"youtube", {{}, "voice_youtube", ""}, "voice_youtube_label", "YouTube"},
    {"twitch", {{}, "voice_twitch", ""}, "voice_twitch_label", "Twitch"},
    {"kick", {{}, "voice_kick", ""}, "voice_kick_label", "Kick"},
}};

struct SourceSlot {
  std::string_view key;  // platform key: records, settings section, log and overlay tags
  SourceKind kind;
  std::string_view card_title;          // the card's title
  std::string_view spoken_name;         // the live-dropped alert, top viewers, the overlay's tag
  std::size_t narrator;                 // index into NARRATORS
  setting::FlagKey enabled;             // the card's switch
  setting::TextKey handle;              // the account as the user applied it
  setting::FlagKey read_aloud;          // the card's speaker: whether its records are spoken
  std::string_view overlay_color;       // its tag in the overlay
  std::string_view overlay_edit_color;  // the same on the edit mode's red backdrop
};

// In the order of the cards, the settings file and every loop over the sources.
inline constexpr std::array<SourceSlot, 5> SOURCE_SLOTS{{
    {"tiktok",
     SourceKind::tiktok,
     "TikTok",
     "TikTok 1",
     0,
     {"tiktok", "enabled", true},
     {"tiktok", "handle", ""},
     {{}, "read_tiktok", true},
     "#fe2c55",
     "#2a0010"},
    {"tiktok2",
     SourceKind::tiktok,
     "TikTok 2",
     "TikTok 2",
     0,
     {"tiktok2", "enabled", false},
     {"tiktok2", "handle", ""},
     {{}, "read_tiktok2", true},
     "#25f4ee",
     "#001a1a"},
    {"youtube",
     SourceKind::youtube,
     "YouTube",
     "YouTube",
     1,
     {"youtube", "enabled", true},
     {"youtube", "handle", ""},
     {{}, "read_youtube", true},
     "#ff0000",
     "#1f0000"},
    {"twitch",
     SourceKind::twitch,
     "Twitch",
     "Twitch",
     2,
     {"twitch", "enabled", true},
     {"twitch", "handle", ""},
     {{}, "read_twitch", true},
     "#9146ff",
     "#1a0b33"},
    {"kick",
     SourceKind::kick,
     "Kick",
     "Kick",
     3,
     {"kick", "enabled", true},
     {"kick", "handle", ""},
     {{}, "read_kick", true},
     "#53fc18",
     "#061a02"},
}};

// Kick's chat room id, typed on its card or kept from the site's answer; "" until known.
inline constexpr setting::TextKey KICK_CHATROOM_ID{"kick", "chatroom_id", ""};

// The settings file was laid out with the first three sources and two narrators; the members
// of those that came later are appended after every older member, so an older file loads
// them with their defaults and an older program keeps them.
inline constexpr std::size_t FIRST_LAYOUT_SOURCES = 3;
inline constexpr std::size_t FIRST_LAYOUT_NARRATORS = 2;
// Twitch's members came after the window's geometry; Kick's after the sign servers.
inline constexpr std::size_t SECOND_LAYOUT_SOURCES = 4;

inline constexpr std::size_t SOURCE_COUNT = SOURCE_SLOTS.size();

// The slot of a platform key, absent for a key no slot has.
inline constexpr std::optional<std::size_t> slot_index(std::string_view key) {
  for (std::size_t i = 0; i < SOURCE_SLOTS.size(); ++i)
    if (SOURCE_SLOTS[i].key == key) return i;
  return std::nullopt;
}
inline constexpr const SourceSlot* find_slot(std::string_view key) {
  const auto index = slot_index(key);
  return index ? &SOURCE_SLOTS[*index] : nullptr;
}

inline constexpr const Narrator& narrator_of(const SourceSlot& slot) { return NARRATORS[slot.narrator]; }

}  // namespace vocarel
