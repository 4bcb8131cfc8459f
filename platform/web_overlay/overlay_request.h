// Which answer a request to the overlay server gets, decided from its method, target and
// Host header alone, so every refusal is checked without a socket.
#pragma once

#include <string_view>

namespace vocarel {

enum class OverlayRoute {
  page,          // GET /overlay/<token>
  events,        // GET /overlay/<token>/events
  wrong_host,    // 403: a Host other than 127.0.0.1:<port> or localhost:<port>
  wrong_method,  // 405: anything but GET
  not_found,     // 404: any other path, or a wrong token
};

OverlayRoute route_overlay_request(std::string_view method, std::string_view target, std::string_view host,
                                   int port, std::string_view token);

// Equal texts, compared in a time that does not depend on where they first differ.
bool same_secret(std::string_view a, std::string_view b);

}  // namespace vocarel
