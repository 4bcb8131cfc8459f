// One look at whether what a YouTube card watches is live now: the read of its live page
// (or watch page) and what the card should say when there is nothing to open. Every way
// the read can fail is named, so a streamer behind a proxy, offline, or in front of the
// cookie consent page learns why nothing arrives.
#pragma once

#include <optional>
#include <string>

#include "core/http_client.h"
#include "core/youtube_target.h"

namespace vocarel {

struct LiveLookup {
  // The live's video id when it is live now with a chat to open.
  std::optional<std::string> video_id;
  // Otherwise what the card says after "Aguardando live...", in the interface language:
  // the target's label when the channel simply is not live, or the reason.
  std::string detail;
  // The site answered that the page does not exist (HTTP 404): no such channel or video.
  bool not_found = false;
};

// How many reads in a row that find no such channel the source makes before it stops
// asking and says so: a mistyped name never comes to exist by waiting.
inline constexpr int YOUTUBE_NOT_FOUND_ATTEMPTS = 3;

// Reads base_url + target.page_target() through http with the interface language's
// Accept-Language. Redirects are followed here, hop by hop, so that one towards the consent
// page is seen and not followed.
LiveLookup look_for_live(HttpClient& http, const std::string& base_url, const YouTubeTarget& target);

// The Accept-Language header for an interface language code ("pt" gives "pt-BR,pt;q=0.9").
std::string accept_language_for(const std::string& language_code);

// The card's words for a response that brought no page (a failure, an error status).
std::string page_failure_detail(const HttpResponse& response);

}  // namespace vocarel
