#include "platform/web_overlay/overlay_request.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <cctype>
#include <string>

namespace vocarel {

namespace {

constexpr std::string_view PAGE_PREFIX = "/overlay/";
constexpr std::string_view EVENTS_SUFFIX = "/events";

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// A page on another site may make the browser send requests here under a name of its own
// that resolves to 127.0.0.1 (DNS rebinding): only our own two names are answered.
bool own_host(std::string_view host, int port) {
  const std::string suffix = ":" + std::to_string(port);
  if (!host.ends_with(suffix)) return false;
  const std::string_view name = host.substr(0, host.size() - suffix.size());
  return name == "127.0.0.1" || equals_ignoring_case(name, "localhost");
}

}  // namespace

bool same_secret(std::string_view a, std::string_view b) {
  // The token's length is no secret (always 32 digits); its digits are.
  if (a.size() != b.size()) return false;
  return a.empty() || CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

OverlayRoute route_overlay_request(std::string_view method, std::string_view target, std::string_view host,
                                   int port, std::string_view token) {
  if (!own_host(host, port)) return OverlayRoute::wrong_host;
  if (method != "GET") return OverlayRoute::wrong_method;
  std::string_view path = target.substr(0, target.find('?'));
  if (!path.starts_with(PAGE_PREFIX)) return OverlayRoute::not_found;
  path.remove_prefix(PAGE_PREFIX.size());
  bool events = false;
  if (path.ends_with(EVENTS_SUFFIX)) {
    path.remove_suffix(EVENTS_SUFFIX.size());
    events = true;
  }
  if (token.empty() || !same_secret(path, token)) return OverlayRoute::not_found;
  return events ? OverlayRoute::events : OverlayRoute::page;
}

}  // namespace vocarel
