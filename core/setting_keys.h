// The members of config.json as named keys: each with its type, the value it reads as when
// it is missing or of another type, and its bounds. Settings (core/settings.h) reads and
// writes them; the defaults tree of a new file is made from them.
#pragma once

#include <limits>
#include <string_view>

#include "core/speech_queue.h"

namespace vocarel {

// The speaking rate slider's range, around NEUTRAL_RATE.
inline constexpr int MIN_RATE = 100;
inline constexpr int MAX_RATE = 260;
inline constexpr double MIN_OVERLAY_ALPHA = 0.2;

namespace setting {

// A key names one member, at the top of the tree or inside one object (section). Reading
// one that is missing or holds another type gives its fallback, held within its bounds.
struct FlagKey {
  std::string_view section;
  std::string_view name;
  bool fallback;
};
struct NumberKey {
  std::string_view section;
  std::string_view name;
  double fallback;
  double low;
  double high;
  bool whole = false;  // written as a whole number, the fraction dropped
};
// Only JSON integers count: 5.5 in a whole-number member is a hand edit, not a count.
struct WholeKey {
  std::string_view section;
  std::string_view name;
  long long fallback;
  long long low;
  long long high;
};
struct TextKey {
  std::string_view section;
  std::string_view name;
  std::string_view fallback;
};
// A list of texts; entries of another type are left out.
struct ListKey {
  std::string_view section;
  std::string_view name;
};

inline constexpr FlagKey READ_COMMENTS{{}, "read_comments", true};
inline constexpr FlagKey READ_FOLLOWS{{}, "read_follows", true};
inline constexpr FlagKey READ_GIFTS{{}, "read_gifts", true};
inline constexpr FlagKey ANNOUNCE_NAME{{}, "announce_name", true};
inline constexpr TextKey VOICE_TIKTOK{{}, "voice_tiktok", ""};
inline constexpr TextKey VOICE_YOUTUBE{{}, "voice_youtube", ""};
// Written as a whole number; a hand-edited fraction reads as it is until the slider moves.
inline constexpr NumberKey RATE{{}, "rate", NEUTRAL_RATE, MIN_RATE, MAX_RATE, true};
inline constexpr NumberKey VOLUME{{}, "volume", 1.0, 0.0, 1.0};
inline constexpr TextKey LANGUAGE{{}, "language", "pt"};
inline constexpr FlagKey OVERLAY_ENABLED{{}, "overlay_enabled", false};
inline constexpr NumberKey OVERLAY_ALPHA{{}, "overlay_alpha", 0.85, MIN_OVERLAY_ALPHA, 1.0};
// Read as "" when it is not a text: the overlay then keeps its built-in place.
inline constexpr TextKey OVERLAY_GEOMETRY{{}, "overlay_geometry", ""};
inline constexpr std::string_view DEFAULT_OVERLAY_GEOMETRY = "420x260+80+80";
inline constexpr FlagKey VOICE_COMMANDS_ENABLED{{}, "voice_commands_enabled", false};
inline constexpr FlagKey VOICE_COMMANDS_CONSENT{{}, "voice_commands_consent", false};
inline constexpr FlagKey SKIP_COMMANDS{{}, "skip_commands", true};
inline constexpr ListKey IGNORED_USERS{{}, "ignored_users"};
inline constexpr ListKey BANNED_WORDS{{}, "banned_words"};
inline constexpr TextKey BANNED_WORDS_ACTION{{}, "banned_words_action", "skip"};
// 0 means no limit; the reading rules read a negative or absurd length as no limit.
inline constexpr WholeKey MAX_SPOKEN_CHARS{{},
                                           "max_spoken_chars",
                                           200,
                                           std::numeric_limits<long long>::min(),
                                           std::numeric_limits<long long>::max()};
inline constexpr TextKey SPOKEN_FORMAT{{}, "spoken_format", "name_says"};
inline constexpr WholeKey SPEECH_MAX_WAIT_S{
    {}, "speech_max_wait_s", vocarel::SPEECH_MAX_WAIT_S, 0, 1'000'000'000};
inline constexpr WholeKey SPEECH_MAX_QUEUE{
    {}, "speech_max_queue", vocarel::SPEECH_MAX_QUEUE, 0, 1'000'000'000};
inline constexpr std::string_view HOTKEYS = "hotkeys";  // object: action name -> key combination
// The queue's actions a combination can be bound to, as "hotkeys" names them.
inline constexpr std::string_view HOTKEY_ACTIONS[] = {"skip", "clear", "pause"};
inline constexpr WholeKey MIN_GIFT_DIAMONDS{
    {}, "min_gift_diamonds", 0, std::numeric_limits<long long>::min(), std::numeric_limits<long long>::max()};
inline constexpr FlagKey WEB_OVERLAY_ENABLED{{}, "web_overlay_enabled", false};
// 0 until a port has been picked.
inline constexpr NumberKey WEB_OVERLAY_PORT{
    {},  "web_overlay_port", 0, std::numeric_limits<double>::lowest(), std::numeric_limits<double>::max(),
    true};
inline constexpr TextKey WEB_OVERLAY_TOKEN{{}, "web_overlay_token", ""};
inline constexpr TextKey EMOJI_SPEECH{{}, "emoji_speech", "name"};  // "name" or "skip"
// The main window's geometry string; "" until the window has been placed once.
inline constexpr TextKey MAIN_WINDOW_GEOMETRY{{}, "main_window_geometry", ""};
// A phrase whose online voice fails is spoken by a local voice of its language.
inline constexpr FlagKey ONLINE_VOICE_FALLBACK{{}, "online_voice_fallback", true};
// The token scheme the online voice service last accepted; 0 until one has been.
inline constexpr WholeKey EDGE_TOKEN_SCHEME{{}, "edge_token_scheme", 0, 0, 999};
// The sign servers tried in order after the hand-set tiktok_sign_server.
inline constexpr ListKey TIKTOK_SIGN_SERVERS{{}, "tiktok_sign_servers"};
inline constexpr std::string_view DEFAULT_TIKTOK_SIGN_SERVER = "https://api.eulerstream.com";
// The reading rules of the paid, member and TikTok-only events (core/event_rules.h).
inline constexpr FlagKey READ_PAID_ONLY{{}, "read_paid_only", false};
inline constexpr FlagKey READ_SUPER_CHATS{{}, "read_super_chats", true};
inline constexpr FlagKey READ_MEMBERSHIPS{{}, "read_memberships", true};
inline constexpr FlagKey READ_TIKTOK_SUBSCRIPTIONS{{}, "read_tiktok_subscriptions", true};
inline constexpr FlagKey READ_QUESTIONS{{}, "read_questions", true};
inline constexpr FlagKey READ_LIKES{{}, "read_likes", false};
inline constexpr WholeKey LIKES_THRESHOLD{{}, "likes_threshold", 100, 1, 1'000'000'000};
// In the streamer's own currency; 0 reads every Super Chat.
inline constexpr NumberKey MIN_SUPER_CHAT{{}, "min_super_chat", 0, 0, 1e12};
// The playback device speech and tones go to, by the system's name; "" is the system's default.
inline constexpr TextKey AUDIO_DEVICE{{}, "audio_device", ""};
// Each phrase's audio is also played by the browser-source page, for OBS to capture.
inline constexpr FlagKey SPEECH_TO_WEB_OVERLAY{{}, "speech_to_web_overlay", false};
// Phrases are played here too; off, the page is their only output.
inline constexpr FlagKey SPEECH_LOCAL_PLAYBACK{{}, "speech_local_playback", true};

}  // namespace setting

}  // namespace vocarel
