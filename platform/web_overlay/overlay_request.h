// Which answer a request to the overlay server gets, decided from its method, target and
// Host header alone, so every refusal is checked without a socket.
#pragma once

#include <string>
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

// The page's speech requests: GET /overlay/<token>/speech/<id>?page=<page> fetches a phrase's
// audio, POST /overlay/<token>/speech/<id>/ended?page=<page> says the page has played it.
struct SpeechRequest {
  enum class Kind {
    none,       // not a speech path: route_overlay_request answers it
    audio,      // GET of the audio
    ended,      // POST of the end
    not_found,  // 404: a wrong token, a malformed id or page, or the wrong method
  };
  Kind kind = Kind::none;
  std::string id;
  std::string page;  // the page's own random id, so only the page that fetched can end it
};

// Host must already be checked (a wrong one is route_overlay_request's 403).
SpeechRequest route_speech_request(std::string_view method, std::string_view target, std::string_view token);

// Equal texts, compared in a time that does not depend on where they first differ.
bool same_secret(std::string_view a, std::string_view b);

}  // namespace vocarel
