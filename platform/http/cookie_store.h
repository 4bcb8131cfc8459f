// The cookies one HTTP client keeps, scoped the way a browser scopes them: a cookie goes
// back only to the host that set it (or, with a Domain attribute, to that domain and its
// sub-domains), under its path, and a Secure one only over TLS. Plain http towards this
// machine counts as secure, as it does for browsers, so that the fakes in tests behave like
// the real services. Safe to use from several threads.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/net/url.h"

namespace vocarel {

class CookieStore {
 public:
  using Clock = std::chrono::system_clock;

  // Takes in one Set-Cookie header value received from `from`. Cookies a browser would
  // refuse (for another domain, Secure over plain text, malformed) are ignored; an expiry in
  // the past deletes the cookie.
  void absorb(const Url& from, std::string_view set_cookie);
  // Sets a cookie for `for_url`'s host only, on every path, as if that host had set it.
  void set(const Url& for_url, std::string_view name, std::string_view value);
  // "name=value; name=value" for a request to `to`; empty when nothing matches.
  std::string header_for(const Url& to) const;

  // Older cookies make room beyond this many, so a server cannot grow the store forever.
  static constexpr std::size_t MAX_COOKIES = 300;

 private:
  struct Cookie {
    std::string name;
    std::string value;
    std::string domain;  // lower case, without a leading dot
    bool host_only = true;
    std::string path = "/";
    bool secure = false;
    std::optional<Clock::time_point> expires;  // absent: until the program ends
    std::uint64_t created = 0;                 // order of creation, for the header's order
  };

  void _store(Cookie cookie);

  mutable std::mutex _mutex;
  std::vector<Cookie> _cookies;
  std::uint64_t _next_created = 0;
};

}  // namespace vocarel
