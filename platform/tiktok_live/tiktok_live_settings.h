// Where the TikTok client connects and how: TikTok's hosts, the sign server and its
// optional API key (the composition root fills them from core/runtime_settings.h).
#pragma once

#include <chrono>
#include <string>

namespace vocarel {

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

// Replaces every occurrence of the secret (as typed and percent-encoded) with "***".
std::string redact_secret(std::string text, const std::string& secret);

}  // namespace vocarel
