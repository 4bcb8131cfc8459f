#include "platform/tiktok_live/tiktok_live_settings.h"

#include "base/net/url.h"

namespace vocarel {

namespace {

void replace_all(std::string& text, const std::string& needle, const std::string& with) {
  if (needle.empty()) return;
  for (std::size_t at = text.find(needle); at != std::string::npos;
       at = text.find(needle, at + with.size())) {
    text.replace(at, needle.size(), with);
  }
}

}  // namespace

std::shared_ptr<SignServers> make_sign_servers(const TikTokLiveSettings& settings) {
  const std::vector<std::string> urls = settings.sign_server_urls.empty()
                                            ? std::vector<std::string>{settings.sign_server_url}
                                            : settings.sign_server_urls;
  return std::make_shared<SignServers>(sign_server_list(urls, !settings.sign_api_key.empty()));
}

std::string redact_secret(std::string text, const std::string& secret) {
  if (secret.empty()) return text;
  replace_all(text, secret, "***");
  replace_all(text, percent_encode(secret), "***");
  return text;
}

}  // namespace vocarel
