// Where the program's outside services are and the keys it presents to them: the VOCAREL_*
// environment variables (whole-program runs against local stand-ins) and the members of
// config.json that a user adds by hand. main reads them once and the composition root hands
// each value to the component that uses it; no component reads the environment itself.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace vocarel {

// Members of config.json read here. They are optional and have no entry among the stored
// defaults, so a saved file never gains them.
inline constexpr const char* CONFIG_TIKTOK_SIGN_SERVER = "tiktok_sign_server";
inline constexpr const char* CONFIG_TIKTOK_SIGN_API_KEY = "tiktok_sign_api_key";
inline constexpr const char* CONFIG_SPEECH_API_KEY = "speech_api_key";
// The Edge release the online voices present themselves as, over the built-in one: the service
// has turned away old versions without notice, and this lets a user follow it without a rebuild.
// It may carry the token scheme in front ("2-143.0.3650.75"), which is then tried first.
inline constexpr const char* CONFIG_EDGE_BROWSER_VERSION = "edge_browser_version";

// Environment variables that point a component elsewhere (README lists them).
inline constexpr const char* ENV_YOUTUBE_BASE_URL = "VOCAREL_YOUTUBE_BASE_URL";
inline constexpr const char* ENV_TIKTOK_WEB_URL = "VOCAREL_TIKTOK_WEB_URL";
inline constexpr const char* ENV_TIKTOK_API_URL = "VOCAREL_TIKTOK_API_URL";
inline constexpr const char* ENV_TIKTOK_SIGN_URL = "VOCAREL_TIKTOK_SIGN_URL";
inline constexpr const char* ENV_EDGE_TTS_URL = "VOCAREL_EDGE_TTS_URL";
inline constexpr const char* ENV_EDGE_BROWSER_VERSION = "VOCAREL_EDGE_BROWSER_VERSION";
inline constexpr const char* ENV_SPEECH_URL = "VOCAREL_SPEECH_URL";
inline constexpr const char* ENV_TWITCH_IRC_URL = "VOCAREL_TWITCH_IRC_URL";
inline constexpr const char* ENV_KICK_PUSHER_URL = "VOCAREL_KICK_PUSHER_URL";
inline constexpr const char* ENV_KICK_API_URL = "VOCAREL_KICK_API_URL";

// An empty member leaves the component's own production default in place.
struct RuntimeSettings {
  std::string youtube_base_url;  // without a trailing "/"
  std::string tiktok_web_url;    // live page and api-live
  std::string tiktok_api_url;    // webcast room API
  std::string tiktok_sign_url;   // the environment's, else the settings file's
  // In the order they are tried: the environment's (separated by blanks or commas), else the
  // hand-set tiktok_sign_server followed by tiktok_sign_servers; empty: the client's own.
  std::vector<std::string> tiktok_sign_urls;
  std::string tiktok_sign_api_key;   // secret: sent as a header only, never logged or shown
  std::string edge_tts_url;          // ws:// is accepted here, for local test servers
  std::string edge_browser_version;  // "143.0.3650.75" or "2-143.0.3650.75"
  int edge_token_scheme = 0;         // 0: none remembered
  bool online_voice_fallback = true;
  std::string speech_url;       // without a query
  std::string speech_api_key;   // secret: never logged or shown
  std::string twitch_irc_url;   // the chat's WebSocket; ws:// only towards 127.0.0.1
  std::string kick_pusher_url;  // Kick's chat WebSocket; ws:// only towards 127.0.0.1
  std::string kick_api_url;     // the site that answers the channel lookup; http:// only locally
};

// The value of an environment variable, absent when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;
std::optional<std::string> process_environment(const char* name);

// The settings file's members first, then the environment over them. The TikTok values and the
// browser version are trimmed of blanks; a member of another type than string, or blank, counts
// as absent, and so does a browser version that is not digits and dots ("143.0.3650.75"),
// optionally after a token scheme number and a dash ("2-143.0.3650.75").
RuntimeSettings read_runtime_settings(const nlohmann::ordered_json& config_tree,
                                      const EnvironmentLookup& environment = process_environment);

}  // namespace vocarel
