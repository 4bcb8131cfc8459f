#include "platform/tiktok_live/tiktok_live_settings.h"

#include <cstdlib>

#include "platform/net/url.h"

namespace vocarel {

namespace {

std::string trimmed(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const auto last = s.find_last_not_of(" \t\r\n");
  return s.substr(first, last - first + 1);
}

void from_string_member(const nlohmann::ordered_json& tree, const char* key, std::string& target) {
  if (!tree.is_object()) return;
  auto it = tree.find(key);
  if (it == tree.end() || !it->is_string()) return;
  std::string value = trimmed(it->get<std::string>());
  if (!value.empty()) target = std::move(value);
}

void from_environment(const char* name, std::string& target) {
  const char* value = std::getenv(name);
  if (!value) return;
  std::string text = trimmed(value);
  if (!text.empty()) target = std::move(text);
}

void replace_all(std::string& text, const std::string& needle, const std::string& with) {
  if (needle.empty()) return;
  for (std::size_t at = text.find(needle); at != std::string::npos;
       at = text.find(needle, at + with.size())) {
    text.replace(at, needle.size(), with);
  }
}

}  // namespace

TikTokLiveSettings tiktok_settings_from_config(const nlohmann::ordered_json& config_tree) {
  TikTokLiveSettings settings;
  from_string_member(config_tree, CONFIG_TIKTOK_SIGN_SERVER, settings.sign_server_url);
  from_string_member(config_tree, CONFIG_TIKTOK_SIGN_API_KEY, settings.sign_api_key);
  from_environment(ENV_TIKTOK_WEB_URL, settings.web_base_url);
  from_environment(ENV_TIKTOK_API_URL, settings.api_base_url);
  from_environment(ENV_TIKTOK_SIGN_URL, settings.sign_server_url);
  return settings;
}

TikTokLiveSettings tiktok_settings_from_environment() {
  return tiktok_settings_from_config(nlohmann::ordered_json::object());
}

std::string redact_secret(std::string text, const std::string& secret) {
  if (secret.empty()) return text;
  replace_all(text, secret, "***");
  replace_all(text, percent_encode(secret), "***");
  return text;
}

}  // namespace vocarel
