// Where the TikTok client connects and how: TikTok's hosts, the sign server and its
// optional API key, read from the settings file and, for whole-app test runs, the environment.
#pragma once

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>

namespace vocarel {

// Members of the settings file (config.json) read by tiktok_settings_from_config. They are
// optional and have no entry among the stored defaults.
constexpr const char* CONFIG_TIKTOK_SIGN_SERVER = "tiktok_sign_server";
constexpr const char* CONFIG_TIKTOK_SIGN_API_KEY = "tiktok_sign_api_key";

// Environment variables that point the client elsewhere (a local fake TikTok in tests).
constexpr const char* ENV_TIKTOK_WEB_URL = "VOCAREL_TIKTOK_WEB_URL";
constexpr const char* ENV_TIKTOK_API_URL = "VOCAREL_TIKTOK_API_URL";
constexpr const char* ENV_TIKTOK_SIGN_URL = "VOCAREL_TIKTOK_SIGN_URL";

struct TikTokLiveSettings {
  std::string web_base_url = "https://www.tiktok.com";      // live page and api-live
  std::string api_base_url = "https://webcast.tiktok.com";  // webcast room API
  // Signs and performs the first fetch of the chat; TikTok gives no unsigned way in.
  std::string sign_server_url = "https://api.eulerstream.com";
  std::string sign_api_key;  // optional; sent only as a header, never logged or shown
  std::string user_agent =
      "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
      "Chrome/140.0.0.0 Safari/537.36";
  std::chrono::milliseconds http_timeout{10000};
  std::chrono::milliseconds heartbeat_interval{10000};
  // How long a requested close may take before the socket is simply dropped.
  std::chrono::milliseconds close_timeout{3000};
};

// Defaults, then the settings file's members, then the environment variables.
TikTokLiveSettings tiktok_settings_from_config(const nlohmann::ordered_json& config_tree);
// Defaults, then the environment variables.
TikTokLiveSettings tiktok_settings_from_environment();

// Replaces every occurrence of the secret (as typed and percent-encoded) with "***".
std::string redact_secret(std::string text, const std::string& secret);

}  // namespace vocarel
