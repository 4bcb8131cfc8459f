// The sign server's answer to the signed first fetch of a room's chat: the batch that names
// the WebSocket server and its parameters, and the TikTok cookies the socket needs.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/http_client.h"
#include "platform/tiktok_live/webcast.pb.h"

namespace vocarel {

struct SignedFetch {
  std::optional<webcast::FetchResult> result;  // absent on failure
  std::string tt_cookies;                      // "name=value; name=value"
  std::string failure;                         // why there is no result, for the streamer
  std::string room_id;                         // the signer's X-Room-Id when it is a room id
  std::string signer;                          // which sign server signed, and its budget
};

// A completed answer (any status) of the sign server, worded in the interface language.
SignedFetch interpret_sign_response(const HttpResponse& response);

// The cookies of an X-Set-TT-Cookie value, as (name, value) in order: "a=b; c=d", or cookies
// written as Set-Cookie lines (joined with ", ") whose attributes (Path, Domain, Max-Age,
// Expires, Secure, ...) tell a browser how to keep them and are never cookies themselves.
std::vector<std::pair<std::string, std::string>> sign_cookie_pairs(std::string_view text);

}  // namespace vocarel
