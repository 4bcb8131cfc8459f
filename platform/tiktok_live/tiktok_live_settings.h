// Where the TikTok client connects and how: TikTok's hosts, the sign server and its
// optional API key (the composition root fills them from core/runtime_settings.h).
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "core/browser_headers.h"
#include "platform/tiktok_live/sign_servers.h"

namespace vocarel {

struct TikTokLiveSettings {
  std::string web_base_url = "https://www.tiktok.com";      // live page and api-live
  std::string api_base_url = "https://webcast.tiktok.com";  // webcast room API
  // Signs and performs the first fetch of the chat; TikTok gives no unsigned way in.
  std::string sign_server_url = "https://api.eulerstream.com";
  // The sign servers in the order they are tried; empty: sign_server_url alone.
  std::vector<std::string> sign_server_urls;
  // optional; sent only as a header, to the first sign server's host alone, never logged or shown
  std::string sign_api_key;
  // Shared by every client made from these settings (both accounts): absent, a client
  // factory makes them, and a client made alone keeps its own.
  std::shared_ptr<SignServers> sign_servers;
  std::shared_ptr<RoomIdCache> room_ids;
  std::string user_agent = std::string(DESKTOP_USER_AGENT);
  std::chrono::milliseconds http_timeout{10000};
  std::chrono::milliseconds heartbeat_interval{10000};
  // How long a requested close may take before the socket is simply dropped.
  std::chrono::milliseconds close_timeout{3000};
};

// The sign servers of the settings, with their budgets and which of them get the key.
std::shared_ptr<SignServers> make_sign_servers(const TikTokLiveSettings& settings);

// Replaces every occurrence of the secret (as typed and percent-encoded) with "***".
std::string redact_secret(std::string text, const std::string& secret);

}  // namespace vocarel
