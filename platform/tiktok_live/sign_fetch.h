// The sign server's answer to the signed first fetch of a room's chat: the batch that names
// the WebSocket server and its parameters, and the TikTok cookies the socket needs.
#pragma once

#include <optional>
#include <string>

#include "platform/tiktok_live/http_fetch.h"
#include "platform/tiktok_live/webcast.pb.h"

namespace vocarel {

struct SignedFetch {
  std::optional<webcast::FetchResult> result;  // absent on failure
  std::string tt_cookies;                      // "name=value; name=value"
  std::string failure;                         // why there is no result, for the streamer
};

SignedFetch interpret_sign_response(const WebResponse& response);

}  // namespace vocarel
