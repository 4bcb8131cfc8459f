// Readers of YouTube's web pages: whether a channel's live page (or a video's watch page)
// shows a live with a readable chat, the viewer count of a watch page, and the chat
// settings a watch page carries.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace vocarel {

// The video id of a channel's "/@handle/live" answer: the id in the page's canonical
// watch link when it has one (a live or scheduled stream's own page), else the first
// "videoId":"<11 characters>" of the page. Absent when neither is there.
std::optional<std::string> live_video_id_from_page(std::string_view page);

// The viewer count of a watch page: the first "text":"<digits> watching now", else the
// count split into two runs ({"text":"5,516"},{"text":" watching now"}), else the
// page's "originalViewCount" when the page says the stream is live now. Absent when
// none is there or the digits do not convert.
std::optional<long long> viewer_count_from_page(std::string_view page);

// "1,234", "1.234" and other scripts' decimal digits to 1234: separators are removed and
// the rest is read in base 10. Absent when nothing but separators is left, a character is
// not a decimal digit, or the number does not fit.
std::optional<long long> count_from_digits(std::string_view digits);

// What a watch page offers for reading its live chat.
// The implicit moves call nlohmann::json's noexcept move, whose invariant check clang-tidy
// takes for a possible throw.
// NOLINTNEXTLINE(bugprone-exception-escape)
struct ChatPageConfig {
  std::string api_key;             // ytcfg INNERTUBE_API_KEY
  std::string client_version;      // ytcfg INNERTUBE_CONTEXT_CLIENT_VERSION / INNERTUBE_CLIENT_VERSION
  nlohmann::json context;          // ytcfg INNERTUBE_CONTEXT, null when the page has none
  std::string continuation;        // the chat's first continuation; empty when there is no chat
  bool is_replay = false;          // the stream has ended and its chat is only a replay
  std::string unavailable_reason;  // the page's own words when the chat is switched off
};

ChatPageConfig chat_config_from_page(std::string_view page);

// What a "/@handle/live", "/channel/UC…/live" or "/watch?v=ID" answer says about a live.
struct LivePageState {
  enum class Kind {
    no_video,      // a channel page (nothing live or scheduled), or no page of ours at all
    consent_wall,  // the cookie consent page stands in front of YouTube
    not_live,      // a video that is not live now: scheduled, or ended without a replay
    ended,         // the live is over and its chat is a replay
    chat_off,      // live now, but its chat is switched off or for members only
    live,          // live now with a chat to read
  };
  Kind kind = Kind::no_video;
  // The page's own video: its canonical watch link or its updatedMetadataEndpoint, never
  // any other "videoId" of the page (trailers, older videos). Empty for no_video.
  std::string video_id;
  // chat_off: the page's own words for it, in the page's language (may be empty).
  std::string reason;
};

LivePageState live_page_state(std::string_view page);

}  // namespace vocarel
