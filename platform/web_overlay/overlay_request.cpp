/*
 * Cuts a request's target at fixed prefixes and suffixes into token, phrase id and page id, and
 * maps the result to a route. The server asks route_overlay_request first, since it alone checks
 * the Host, and then lets route_speech_request override the answer for speech paths. Both work on
 * views of the caller's text; a speech request copies its id and page only once every check has
 * passed.
 */
#include "platform/web_overlay/overlay_request.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <cctype>
#include <string>

namespace vocarel {

namespace {

constexpr std::string_view PAGE_PREFIX = "/overlay/";
constexpr std::string_view EVENTS_SUFFIX = "/events";
constexpr std::string_view SPEECH_PART = "/speech/";
constexpr std::string_view ENDED_SUFFIX = "/ended";
constexpr std::size_t MAX_ID_CHARS = 64;

// From 1 to 64 ASCII letters or digits. This also keeps '/' and '%' out of an id, so it cannot
// hold a further path part or an escape.
bool plain_word(std::string_view text) {
  return !text.empty() && text.size() <= MAX_ID_CHARS && std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  });
}

// The value of one query member, or empty.
std::string_view query_value(std::string_view target, std::string_view name) {
  const auto mark = target.find('?');
  if (mark == std::string_view::npos) return {};
  std::string_view query = target.substr(mark + 1);
  while (!query.empty()) {
    const auto end = query.find('&');
    const std::string_view pair = query.substr(0, end);
    // The '=' must follow the name directly: for "page", "page=ab" gives "ab", while "pages=ab"
    // and a bare "page" are passed over. The first match wins, and nothing is percent-decoded.
    if (pair.size() > name.size() && pair.starts_with(name) && pair[name.size()] == '=')
      return pair.substr(name.size() + 1);
    if (end == std::string_view::npos) break;
    query.remove_prefix(end + 1);
  }
  return {};
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// A page on another site may make the browser send requests here under a name of its own
// that resolves to 127.0.0.1 (DNS rebinding): only our own two names are answered.
bool own_host(std::string_view host, int port) {
  // The colon is part of the suffix, so for port 8080 a Host of "localhost:18080" does not match.
  const std::string suffix = ":" + std::to_string(port);
  if (!host.ends_with(suffix)) return false;
  const std::string_view name = host.substr(0, host.size() - suffix.size());
  return name == "127.0.0.1" || equals_ignoring_case(name, "localhost");
}

}  // namespace

SpeechRequest route_speech_request(std::string_view method, std::string_view target, std::string_view token) {
  std::string_view path = target.substr(0, target.find('?'));
  if (!path.starts_with(PAGE_PREFIX)) return {};
  path.remove_prefix(PAGE_PREFIX.size());
  const auto speech = path.find(SPEECH_PART);
  // The kind stays none here, which leaves the request to route_overlay_request. Past this point
  // each refusal is a not_found.
  if (speech == std::string_view::npos) return {};
  const std::string_view given_token = path.substr(0, speech);
  std::string_view rest = path.substr(speech + SPEECH_PART.size());
  SpeechRequest request;
  request.kind = SpeechRequest::Kind::not_found;
  // The empty test is needed because same_secret calls two empty texts equal, so
  // "/overlay//speech/x" would match an unset token.
  if (token.empty() || !same_secret(given_token, token)) return request;
  // For "ab12/ended" this leaves the id "ab12". A bare "ended" has no slash before it here, so it
  // counts as an id.
  const bool ended = rest.ends_with(ENDED_SUFFIX);
  if (ended) rest.remove_suffix(ENDED_SUFFIX.size());
  const std::string_view page = query_value(target, "page");
  if (!plain_word(rest) || !plain_word(page)) return request;
  if (method != (ended ? "POST" : "GET")) return request;
  request.kind = ended ? SpeechRequest::Kind::ended : SpeechRequest::Kind::audio;
  request.id = std::string(rest);
  request.page = std::string(page);
  return request;
}

bool same_secret(std::string_view a, std::string_view b) {
  // The token's length is no secret (always 32 digits); its digits are.
  if (a.size() != b.size()) return false;
  // Two empty texts are answered before the call, as their data() may be null.
  return a.empty() || CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

OverlayRoute route_overlay_request(std::string_view method, std::string_view target, std::string_view host,
                                   int port, std::string_view token) {
  if (!own_host(host, port)) return OverlayRoute::wrong_host;
  // Tested before the path, so a POST gets the same answer whether or not its token is right.
  if (method != "GET") return OverlayRoute::wrong_method;
  std::string_view path = target.substr(0, target.find('?'));
  if (!path.starts_with(PAGE_PREFIX)) return OverlayRoute::not_found;
  path.remove_prefix(PAGE_PREFIX.size());
  bool events = false;
  if (path.ends_with(EVENTS_SUFFIX)) {
    path.remove_suffix(EVENTS_SUFFIX.size());
    events = true;
  }
  // What is left must be the token and nothing more; even a trailing slash makes the lengths
  // differ.
  if (token.empty() || !same_secret(path, token)) return OverlayRoute::not_found;
  return events ? OverlayRoute::events : OverlayRoute::page;
}

}  // namespace vocarel
