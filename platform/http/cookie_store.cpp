/*
 * Keeps cookies in memory and decides which of them go with a request. absorb() parses a
 * Set-Cookie value and set() takes a ready name and value; both refuse characters that would break
 * the header and pass the cookie to _store(), which adds, replaces or deletes. header_for() picks
 * the cookies that fit a URL's host, path and security and joins them into one header value. The
 * list is shared under _mutex and stays in creation order, on which both eviction and the sorting
 * in header_for() rely.
 */
#include "platform/http/cookie_store.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdio>

namespace vocarel {
namespace {

// Strips spaces and tabs only, so a stray line break stays in the text for acceptable() to refuse.
// The result is a view into the caller's text.
std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Names and values become part of a Cookie header line: nothing that could end or split it.
bool acceptable(std::string_view text, bool is_name) {
  // The cast matters where char is signed: bytes from 0x80 up would be negative and count as
  // control characters. '=' is refused in names only, since a pair is split at its first '='.
  return std::none_of(text.begin(), text.end(), [is_name](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F || c == ';' || (is_name && (c == '=' || c == ' ' || c == ','));
  });
}

bool is_ip_literal(std::string_view host) {
  if (host.find(':') != std::string_view::npos) return true;  // IPv6
  return !host.empty() && std::all_of(host.begin(), host.end(), [](char c) {
    return c == '.' || std::isdigit(static_cast<unsigned char>(c));
  });
}

bool domain_matches(std::string_view host, std::string_view domain) {
  if (host == domain) return true;
  return !is_ip_literal(host) && host.size() > domain.size() && host.ends_with(domain) &&
         host[host.size() - domain.size() - 1] == '.';
}

std::string_view path_of(const Url& url) {
  std::string_view target = url.target;
  // Without a '?' find gives npos, and substr then keeps the whole target.
  return target.substr(0, target.find('?'));
}

// The folder of the request path: where a cookie without a Path attribute applies.
std::string default_path(const Url& url) {
  const std::string_view path = path_of(url);
  const std::size_t slash = path.rfind('/');
  // /shop/cart gives /shop, while /shop gives / because its only slash is the first character.
  if (path.empty() || path.front() != '/' || slash == 0) return "/";
  return std::string(path.substr(0, slash));
}

bool path_matches(std::string_view request_path, std::string_view cookie_path) {
  if (!request_path.starts_with(cookie_path)) return false;
  // The match must end at a folder border: /docs covers /docs/a but not /docs2. cookie_path must
  // not be empty, as back() reads its last character.
  return request_path.size() == cookie_path.size() || cookie_path.back() == '/' ||
         request_path[cookie_path.size()] == '/';
}

bool counts_as_secure(const Url& url) { return url.secure() || is_loopback_host(url.host); }

// The date forms servers send in Expires ("Wed, 21 Oct 2026 07:28:00 GMT", also with dashes
// and two-digit years), read the tolerant way browsers read them.
std::optional<CookieStore::Clock::time_point> parse_cookie_date(std::string_view text) {
  static constexpr std::array<std::string_view, 12> MONTHS = {"jan", "feb", "mar", "apr", "may", "jun",
                                                              "jul", "aug", "sep", "oct", "nov", "dec"};
  // -1 means not found yet; minute and second start at 0 because the seconds may be left out.
  int day = -1, month = -1, year = -1, hour = -1, minute = 0, second = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && !std::isalnum(static_cast<unsigned char>(text[i])) && text[i] != ':') ++i;
    std::size_t end = i;
    while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == ':'))
      ++end;
    const std::string_view token = text.substr(i, end - i);
    i = end;
    if (token.empty()) continue;
    // The first token with a colon is the time; it needs at least hours and minutes.
    if (hour < 0 && token.find(':') != std::string_view::npos) {
      if (std::sscanf(std::string(token).c_str(), "%d:%d:%d", &hour, &minute, &second) < 2)
        return std::nullopt;
      continue;
    }
    if (std::isdigit(static_cast<unsigned char>(token.front()))) {
      int number = 0;
      const auto [rest, error] = std::from_chars(token.data(), token.data() + token.size(), number);
      if (error != std::errc() || rest != token.data() + token.size()) continue;
      // The first number of one or two digits is the day and the next one the year, so 21-Oct-26,
      // split at the dashes, reads as day 21, year 26.
      if (day < 0 && token.size() <= 2) {
        day = number;
      } else if (year < 0) {
        // 26 becomes 2026, 94 becomes 1994, and 2026 stays as it is.
        year = number < 70 ? 2000 + number : number < 100 ? 1900 + number : number;
      }
      continue;
    }
    if (month < 0 && token.size() >= 3) {
      const std::string name = ascii_lower(token.substr(0, 3));
      const auto found = std::find(MONTHS.begin(), MONTHS.end(), name);
      // Words that are no month, such as Wed or GMT, leave month unset.
      if (found != MONTHS.end()) month = static_cast<int>(found - MONTHS.begin());
    }
  }
  if (day < 1 || day > 31 || month < 0 || year < 1601 || hour < 0 || hour > 23 || minute > 59 || second > 59)
    return std::nullopt;
  // Days since 1970-01-01 in the proleptic Gregorian calendar (civil-from-days inverse).
  const int y = month < 2 ? year - 1 : year;
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int year_of_era = y - era * 400;
  const int month_index = month < 2 ? month + 10 : month - 2;
  const int day_of_year = (153 * month_index + 2) / 5 + day - 1;
  const int day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  const long long days = static_cast<long long>(era) * 146097 + day_of_era - 719468;
  const long long seconds =
      days * 86400 + static_cast<long long>(hour) * 3600 + static_cast<long long>(minute) * 60 + second;
  return CookieStore::Clock::time_point(std::chrono::seconds(seconds));
}

}  // namespace

void CookieStore::absorb(const Url& from, std::string_view set_cookie) {
  const std::size_t first_semicolon = set_cookie.find(';');
  const std::string_view pair = set_cookie.substr(0, first_semicolon);
  const std::size_t eq = pair.find('=');
  if (eq == std::string_view::npos) return;
  Cookie cookie;
  cookie.name = std::string(trim(pair.substr(0, eq)));
  cookie.value = std::string(trim(pair.substr(eq + 1)));
  if (cookie.name.empty() || !acceptable(cookie.name, true) || !acceptable(cookie.value, false)) return;
  cookie.domain = from.host;
  cookie.path = default_path(from);

  // Gathered first and applied after the loop, so that Max-Age wins over Expires in whichever
  // order they come.
  std::optional<Clock::time_point> expires;
  std::optional<long long> max_age;
  std::string_view attributes =
      first_semicolon == std::string_view::npos ? std::string_view{} : set_cookie.substr(first_semicolon + 1);
  while (!attributes.empty()) {
    const std::size_t end = attributes.find(';');
    const std::string_view attribute = attributes.substr(0, end);
    attributes = end == std::string_view::npos ? std::string_view{} : attributes.substr(end + 1);
    const std::size_t equals = attribute.find('=');
    const std::string key = ascii_lower(trim(attribute.substr(0, equals)));
    const std::string_view value =
        equals == std::string_view::npos ? std::string_view{} : trim(attribute.substr(equals + 1));
    if (key == "domain" && !value.empty()) {
      std::string domain = ascii_lower(value);
      if (domain.front() == '.') domain.erase(0, 1);
      // A domain cookie must cover the host that set it, and not a whole top-level domain.
      if (!domain_matches(from.host, domain)) return;
      // A host without a dot, such as localhost, may name itself; example.com naming com loses the
      // whole cookie.
      if (domain != from.host && domain.find('.') == std::string::npos) return;
      cookie.domain = std::move(domain);
      cookie.host_only = false;
    } else if (key == "path") {
      cookie.path = !value.empty() && value.front() == '/' ? std::string(value) : default_path(from);
    } else if (key == "secure") {
      cookie.secure = true;
    } else if (key == "max-age") {
      long long seconds = 0;
      const auto [rest, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
      // A malformed Max-Age is ignored, which leaves Expires in force.
      if (error == std::errc() && rest == value.data() + value.size()) max_age = seconds;
    } else if (key == "expires") {
      expires = parse_cookie_date(value);
    }
  }
  if (cookie.secure && !counts_as_secure(from)) return;
  if (max_age) {
    // Zero or less becomes the earliest time, so _store() deletes the cookie. The cap of 400 days
    // also keeps a huge number from overflowing the sum.
    cookie.expires = *max_age <= 0 ? Clock::time_point::min()
                                   : Clock::now() + std::chrono::seconds(std::min(*max_age, 400LL * 86400));
  } else if (expires) {
    cookie.expires = *expires;
  }
  _store(std::move(cookie));
}

void CookieStore::set(const Url& for_url, std::string_view name, std::string_view value) {
  if (name.empty() || !acceptable(name, true) || !acceptable(value, false)) return;
  Cookie cookie;
  cookie.name = std::string(name);
  cookie.value = std::string(value);
  cookie.domain = for_url.host;
  _store(std::move(cookie));
}

// Name, domain and path together identify a cookie. One that arrives already expired is how a
// server deletes: it removes its match and is not stored itself.
void CookieStore::_store(Cookie cookie) {
  std::lock_guard lock(_mutex);
  const auto same = std::find_if(_cookies.begin(), _cookies.end(), [&](const Cookie& old) {
    return old.name == cookie.name && old.domain == cookie.domain && old.path == cookie.path;
  });
  const bool expired = cookie.expires && *cookie.expires <= Clock::now();
  if (same != _cookies.end()) {
    // A replaced cookie keeps its creation number and its place in the list, so the list stays in
    // creation order.
    cookie.created = same->created;
    if (expired) {
      _cookies.erase(same);
    } else {
      *same = std::move(cookie);
    }
    return;
  }
  if (expired) return;
  cookie.created = _next_created++;
  if (_cookies.size() >= MAX_COOKIES) _cookies.erase(_cookies.begin());  // kept in creation order
  _cookies.push_back(std::move(cookie));
}

std::string CookieStore::header_for(const Url& to) const {
  std::lock_guard lock(_mutex);
  const auto now = Clock::now();
  const std::string_view path = path_of(to);
  // These pointers into _cookies hold only while the lock is kept, which is until the return.
  std::vector<const Cookie*> matching;
  for (const Cookie& cookie : _cookies) {
    // Expired cookies are passed over but not removed, as this method is const.
    if (cookie.expires && *cookie.expires <= now) continue;
    if (cookie.host_only ? to.host != cookie.domain : !domain_matches(to.host, cookie.domain)) continue;
    if (!path_matches(path.empty() ? "/" : path, cookie.path)) continue;
    if (cookie.secure && !counts_as_secure(to)) continue;
    matching.push_back(&cookie);
  }
  // Longer paths first, then the older cookie, as browsers order them.
  std::stable_sort(matching.begin(), matching.end(),
                   [](const Cookie* a, const Cookie* b) { return a->path.size() > b->path.size(); });
  std::string header;
  for (const Cookie* cookie : matching) {
    if (!header.empty()) header += "; ";
    header += cookie->name + "=" + cookie->value;
  }
  // Empty when no cookie fits; two cookies give a form like a=1; b=2.
  return header;
}

}  // namespace vocarel
