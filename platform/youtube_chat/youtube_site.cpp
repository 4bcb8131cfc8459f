/*
 * Supplies the site address without a trailing slash and a cookie store that already answers the
 * consent question for that address.
 */
#include "platform/youtube_chat/youtube_site.h"

#ifndef VOCAREL_DEFAULT_YOUTUBE_BASE_URL
#define VOCAREL_DEFAULT_YOUTUBE_BASE_URL "https://www.youtube.com"
#endif

namespace vocarel {

std::string trim_base_url(std::string url) {
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url;
}

std::string default_youtube_base_url() { return trim_base_url(VOCAREL_DEFAULT_YOUTUBE_BASE_URL); }

std::shared_ptr<CookieStore> youtube_consent_cookies(const std::string& base_url) {
  auto cookies = std::make_shared<CookieStore>();
  const std::optional<Url> site = parse_url(base_url);
  // An address that does not parse gives an empty store, not an error.
  if (!site) return cookies;
  // The leading dot keeps a host such as "notyoutube.com" from passing as a subdomain.
  if (site->host == "youtube.com" || site->host.ends_with(".youtube.com"))
    cookies->absorb(*site, "SOCS=CAI; Domain=.youtube.com; Path=/; Secure");
  else
    cookies->set(*site, "SOCS", "CAI");
  return cookies;
}

}  // namespace vocarel
