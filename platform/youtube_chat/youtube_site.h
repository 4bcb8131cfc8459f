// The address of the YouTube website: the build's default (normally
// https://www.youtube.com); whole-program runs against a local fake site pass another one
// down from core/runtime_settings.h.
#pragma once

#include <memory>
#include <string>

#include "platform/http/cookie_store.h"

namespace vocarel {

// Without a trailing "/".
std::string default_youtube_base_url();

// The same clean-up for an address given by a caller.
std::string trim_base_url(std::string url);

// A cookie store holding YouTube's "accept all" consent cookie, SOCS=CAI: on .youtube.com
// when base_url is YouTube's own site, else (a local fake) for base_url's host. Without it,
// visitors from the EU may get the consent page instead of the live page.
std::shared_ptr<CookieStore> youtube_consent_cookies(const std::string& base_url);

}  // namespace vocarel
