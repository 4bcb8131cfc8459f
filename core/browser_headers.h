// The desktop browser that the program's web requests to TikTok and YouTube present themselves
// as: one current user agent and the request headers that browser sends with each kind of
// request. Services tighten their checks against clients that look unlike today's browsers, so
// this is the one place to follow them.
#pragma once

#include <string>
#include <string_view>

#include "core/http_client.h"

namespace vocarel {

inline constexpr std::string_view DESKTOP_USER_AGENT =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/143.0.0.0 "
    "Safari/537.36";

enum class BrowserFetch {
  page,           // the address bar opens a page: Sec-Fetch-Mode navigate, Dest document
  same_site_api,  // a page's script asks its site's API host (cors, empty, same-site)
  same_origin_api,
};

// The Sec-Fetch-* set of that kind of request.
inline HttpHeaders sec_fetch_headers(BrowserFetch fetch) {
  switch (fetch) {
    case BrowserFetch::page:
      return {{"Sec-Fetch-Dest", "document"},
              {"Sec-Fetch-Mode", "navigate"},
              {"Sec-Fetch-Site", "none"},
              {"Sec-Fetch-User", "?1"},
              {"Upgrade-Insecure-Requests", "1"}};
    case BrowserFetch::same_site_api:
      return {{"Sec-Fetch-Dest", "empty"}, {"Sec-Fetch-Mode", "cors"}, {"Sec-Fetch-Site", "same-site"}};
    case BrowserFetch::same_origin_api:
      break;
  }
  return {{"Sec-Fetch-Dest", "empty"}, {"Sec-Fetch-Mode", "cors"}, {"Sec-Fetch-Site", "same-origin"}};
}

// Accept-Language, Cache-Control, Connection and the Sec-Fetch-* set of that kind of request;
// the caller adds its own Accept, Origin and the like.
inline HttpHeaders browser_headers(BrowserFetch fetch, std::string_view accept_language) {
  HttpHeaders headers = {
      {"Accept-Language", std::string(accept_language)},
      {"Cache-Control", "max-age=0"},
      {"Connection", "keep-alive"},
  };
  for (auto& header : sec_fetch_headers(fetch)) headers.push_back(std::move(header));
  return headers;
}

}  // namespace vocarel
