#include "core/runtime_settings.h"

#include <cstdlib>
#include <string_view>

#include "core/setting_keys.h"

namespace vocarel {
namespace {

std::string trimmed(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const auto last = s.find_last_not_of(" \t\r\n");
  return s.substr(first, last - first + 1);
}

// All slashes at the end go: "/a//" becomes "/a", and "/" alone becomes empty, which counts as not
// set.
std::string without_trailing_slashes(std::string url) {
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url;
}

enum class Blanks { kept, trimmed };

void from_member(const nlohmann::ordered_json& tree, const char* key, Blanks blanks, std::string& target) {
  if (!tree.is_object()) return;
  const auto it = tree.find(key);
  // Without the type check, get<std::string>() would throw on a number or null that a user typed
  // by hand.
  if (it == tree.end() || !it->is_string()) return;
  std::string value = it->get<std::string>();
  if (blanks == Blanks::trimmed) value = trimmed(value);
  if (!value.empty()) target = std::move(value);
}

void from_environment(const EnvironmentLookup& environment, const char* name, Blanks blanks,
                      std::string& target) {
  std::optional<std::string> value = environment(name);
  if (!value) return;
  if (blanks == Blanks::trimmed) *value = trimmed(*value);
  // A variable set to an empty string acts like an unset one, so it cannot blank out a value
  // already taken from the settings file.
  if (!value->empty()) target = std::move(*value);
}

// It goes into a request header and the address of the online voices: nothing but a version
// number may get there.
bool is_browser_version(std::string_view text) {
  if (const std::size_t dash = text.find('-'); dash != std::string_view::npos) {
    const std::string_view scheme = text.substr(0, dash);
    if (scheme.empty() || scheme.size() > 3 ||
        scheme.find_first_not_of("0123456789") != std::string_view::npos)
      return false;
    text.remove_prefix(dash + 1);
  }
  if (text.empty() || text.size() > 32 || text.front() < '0' || text.front() > '9') return false;
  return text.find_first_not_of("0123456789.") == std::string_view::npos;
}

void add_unique(std::vector<std::string>& list, std::string value) {
  value = without_trailing_slashes(trimmed(value));
  if (value.empty()) return;
  for (const auto& known : list)
    if (known == value) return;
  list.push_back(std::move(value));
}

std::vector<std::string> split_list(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find_first_of(" \t\r\n,", start);
    add_unique(out, text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return out;
}

// Only a list of strings counts; anything else in it is skipped.
void sign_servers_from_member(const nlohmann::ordered_json& tree, std::vector<std::string>& target) {
  if (!tree.is_object()) return;
  const auto it = tree.find(std::string(setting::TIKTOK_SIGN_SERVERS.name));
  if (it == tree.end() || !it->is_array()) return;
  for (const auto& entry : *it)
    if (entry.is_string()) add_unique(target, entry.get<std::string>());
}

void keep_if_browser_version(std::string candidate, std::string& target) {
  if (is_browser_version(candidate)) target = std::move(candidate);
}

}  // namespace

std::optional<std::string> process_environment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  // Copied at once, since the pointer from getenv may stop being valid when the environment
  // changes.
  return std::string(value);
}

RuntimeSettings read_runtime_settings(const nlohmann::ordered_json& config_tree,
                                      const EnvironmentLookup& environment) {
  RuntimeSettings settings;
  from_member(config_tree, CONFIG_TIKTOK_SIGN_SERVER, Blanks::trimmed, settings.tiktok_sign_url);
  add_unique(settings.tiktok_sign_urls, settings.tiktok_sign_url);
  sign_servers_from_member(config_tree, settings.tiktok_sign_urls);
  from_member(config_tree, CONFIG_TIKTOK_SIGN_API_KEY, Blanks::trimmed, settings.tiktok_sign_api_key);
  from_member(config_tree, CONFIG_SPEECH_API_KEY, Blanks::kept, settings.speech_api_key);

  from_environment(environment, ENV_YOUTUBE_BASE_URL, Blanks::kept, settings.youtube_base_url);
  settings.youtube_base_url = without_trailing_slashes(std::move(settings.youtube_base_url));
  from_environment(environment, ENV_TIKTOK_WEB_URL, Blanks::trimmed, settings.tiktok_web_url);
  from_environment(environment, ENV_TIKTOK_API_URL, Blanks::trimmed, settings.tiktok_api_url);
  if (const auto signers = environment(ENV_TIKTOK_SIGN_URL); signers && !split_list(*signers).empty()) {
    settings.tiktok_sign_urls = split_list(*signers);
    settings.tiktok_sign_url = settings.tiktok_sign_urls.front();
  }
  from_environment(environment, ENV_EDGE_TTS_URL, Blanks::kept, settings.edge_tts_url);
  std::string version;
  from_member(config_tree, CONFIG_EDGE_BROWSER_VERSION, Blanks::trimmed, version);
  keep_if_browser_version(std::move(version), settings.edge_browser_version);
  version.clear();
  from_environment(environment, ENV_EDGE_BROWSER_VERSION, Blanks::trimmed, version);
  keep_if_browser_version(std::move(version), settings.edge_browser_version);
  from_environment(environment, ENV_SPEECH_URL, Blanks::kept, settings.speech_url);
  from_environment(environment, ENV_TWITCH_IRC_URL, Blanks::trimmed, settings.twitch_irc_url);
  from_environment(environment, ENV_KICK_PUSHER_URL, Blanks::trimmed, settings.kick_pusher_url);
  from_environment(environment, ENV_KICK_API_URL, Blanks::trimmed, settings.kick_api_url);
  if (config_tree.is_object()) {
    const auto scheme = config_tree.find(std::string(setting::EDGE_TOKEN_SCHEME.name));
    if (scheme != config_tree.end() && scheme->is_number_integer() && scheme->get<long long>() > 0 &&
        scheme->get<long long>() < 1000)
      settings.edge_token_scheme = static_cast<int>(scheme->get<long long>());
    const auto fallback = config_tree.find(std::string(setting::ONLINE_VOICE_FALLBACK.name));
    if (fallback != config_tree.end() && fallback->is_boolean())
      settings.online_voice_fallback = fallback->get<bool>();
  }
  return settings;
}

}  // namespace vocarel
