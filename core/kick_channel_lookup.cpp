/*
 * Asks Kick's site for a channel and sorts the answer into one of four outcomes. The request is
 * sent once and blocks its caller; retries and waits are left to the Kick source. The answer is
 * judged in a fixed order: completion, bot check, HTTP status, then the JSON body, and the first
 * step that settles it returns.
 */
#include "core/kick_channel_lookup.h"

#include <nlohmann/json.hpp>

#include "base/json/json_depth.h"
#include "base/net/url.h"
#include "core/browser_headers.h"

namespace vocarel {
namespace {

// How much of an answer is searched for a challenge page's marks; they sit near its top.
constexpr std::size_t CHALLENGE_SEARCH_BYTES = std::size_t{16} * 1024;
constexpr std::size_t MAX_ANSWER_BYTES = std::size_t{2} * 1024 * 1024;

// The marks are matched case-sensitively, and one is enough. A body shorter than the limit is
// searched whole.
bool looks_like_challenge_page(std::string_view body) {
  body = body.substr(0, CHALLENGE_SEARCH_BYTES);
  for (const std::string_view mark :
       {"challenge-platform", "cf-chl", "Just a moment", "Attention Required", "cf_chl_opt", "captcha"})
    if (body.find(mark) != std::string_view::npos) return true;
  return false;
}

std::optional<long long> chatroom_id_of(const std::string& body) {
  // Nesting is checked before the parser sees the body. With exceptions off, a body that is not
  // JSON yields a discarded value, which the object test below turns away.
  if (!json_depth_within(body)) return std::nullopt;
  const auto parsed = nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/false);
  if (!parsed.is_object()) return std::nullopt;
  const auto room = parsed.find("chatroom");
  if (room == parsed.end() || !room->is_object()) return std::nullopt;
  const auto id = room->find("id");
  if (id == room->end()) return std::nullopt;
  if (id->is_number_integer() || id->is_number_unsigned()) {
    // An unsigned id above the signed range turns negative here and fails the test below. Zero is
    // refused as well, since the Kick source uses 0 for a room not yet known.
    const long long value = id->get<long long>();
    if (value > 0) return value;
  }
  return std::nullopt;
}

}  // namespace

bool is_bot_check(const HttpResponse& response) {
  if (!response.completed) return false;
  if (response.header("cf-mitigated") == "challenge") return true;
  if (response.status == 403) return true;  // the channel API answers everyone else; only the guard refuses
  if (response.status == 429 || response.status == 503 || response.ok())
    return looks_like_challenge_page(response.body);
  return false;
}

KickChannelLookup look_up_kick_channel(HttpClient& http, const std::string& base_url,
                                       const std::string& slug) {
  HttpRequest request;
  request.url = join_url(base_url, "/api/v2/channels/" + encode_path_segment(slug));
  request.headers = browser_headers(BrowserFetch::page, "en-US,en;q=0.9");
  request.headers.push_back({"Accept", "application/json"});
  request.timeout = std::chrono::seconds(20);
  request.max_body_bytes = MAX_ANSWER_BYTES;
  const HttpResponse response = http.send(request);

  // The outcome starts as failed, so the failing paths below only fill in detail.
  KickChannelLookup lookup;
  if (!response.completed) {
    lookup.detail = response.error.empty() ? "no answer" : response.error;
    return lookup;
  }
  // Must come before the status tests: a challenge page can arrive with a success status and would
  // otherwise be reported as an answer without a chat room.
  if (is_bot_check(response)) {
    lookup.outcome = KickChannelLookup::Outcome::bot_check;
    lookup.detail = "HTTP " + std::to_string(response.status);
    return lookup;
  }
  if (response.status == 404) {
    lookup.outcome = KickChannelLookup::Outcome::not_found;
    return lookup;
  }
  if (!response.ok()) {
    lookup.detail = "HTTP " + std::to_string(response.status);
    return lookup;
  }
  if (const auto id = chatroom_id_of(response.body)) {
    lookup.outcome = KickChannelLookup::Outcome::found;
    lookup.chatroom_id = *id;
    return lookup;
  }
  lookup.detail = "no chat room in the answer";
  return lookup;
}

}  // namespace vocarel
