// The chat room of a Kick channel, asked of Kick's site (`/api/v2/channels/<slug>`, member
// chatroom.id). The site often sits behind a bot check that turns programs away; that answer
// is told apart from a missing channel and from a failure, so the card can say what to do.
#pragma once

#include <string>

#include "core/http_client.h"

namespace vocarel {

inline constexpr const char* KICK_API_URL = "https://kick.com";

struct KickChannelLookup {
  enum class Outcome {
    found,      // chatroom_id is set
    bot_check,  // the site's bot check refused the request (a 403 or a challenge page)
    not_found,  // no channel of that name (HTTP 404)
    failed,     // no answer, another status, or an answer without a chat room; see detail
  } outcome = Outcome::failed;
  long long chatroom_id = 0;
  std::string detail;  // technical words: the HTTP status or the client's failure
};

// One GET of base_url + "/api/v2/channels/" + the slug (percent-encoded as one path segment),
// presenting the desktop browser (the client gives its user agent).
KickChannelLookup look_up_kick_channel(HttpClient& http, const std::string& base_url,
                                       const std::string& slug);

// Whether an answer is a bot check's refusal or challenge rather than the site's own.
bool is_bot_check(const HttpResponse& response);

}  // namespace vocarel
