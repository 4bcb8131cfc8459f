/*
 * Turns the text of a YouTube page into a video id, a viewer count, chat settings or a live state,
 * by two routes. Short facts come from regular expressions run over the raw page; nested settings
 * come from JSON objects cut out of its scripts and walked with null-tolerant lookups.
 * live_page_state joins both: the patterns settle the early answers, and chat_config_from_page
 * parses the JSON only for a page that says it is live now. No function keeps state between calls
 * except the patterns, each built on first use.
 */
#include "base/youtube_page/youtube_page.h"

#include <utf8proc.h>

#include <limits>

#include "base/json/json_depth.h"
#include "base/json/json_extract.h"
#include "base/youtube_page/text_pattern.h"

namespace vocarel {
namespace {

using nlohmann::json;

// The patterns are built once and never destroyed: detached source workers may still
// read pages while the process runs its exit-time destructors.
const TextPattern& video_id_pattern() {
  static const TextPattern& pattern = *new TextPattern(R"re("videoId":"([a-zA-Z0-9_-]{11})")re");
  return pattern;
}

// The first "videoId" of a page can belong to a trailer or an older video; the canonical
// link names the page's own video and is missing on a channel page.
const TextPattern& canonical_watch_pattern() {
  // [^"]* keeps the match inside the href value, and the closing ["&] makes the id exactly 11
  // characters: a longer run of id characters does not match.
  static const TextPattern& pattern =
      *new TextPattern(R"re(<link rel="canonical" href="[^"]*/watch\?v=([a-zA-Z0-9_-]{11})["&])re");
  return pattern;
}

const TextPattern& watching_now_pattern() {
  static const TextPattern& pattern = *new TextPattern(R"re("text":"([\d,.]+) watching now")re");
  return pattern;
}

// Today's pages keep the number and the words in separate runs.
const TextPattern& watching_now_runs_pattern() {
  // The first character must be a digit, so a run holding only separators is passed over.
  static const TextPattern& pattern =
      *new TextPattern(R"re(\{"text":"(\d[\d,.]*)"\},\{"text":" watching now"\})re");
  return pattern;
}

const TextPattern& original_view_count_pattern() {
  static const TextPattern& pattern = *new TextPattern(R"re("originalViewCount":"(\d+)")re");
  return pattern;
}

// originalViewCount is also the "waiting" count of a scheduled stream.
const TextPattern& live_now_pattern() {
  static const TextPattern& pattern = *new TextPattern(R"re("isLiveNow":true)re");
  return pattern;
}

const TextPattern& updated_metadata_pattern() {
  static const TextPattern& pattern =
      *new TextPattern(R"re("updatedMetadataEndpoint":\{"videoId":"([a-zA-Z0-9_-]{11})")re");
  return pattern;
}

const TextPattern& replay_pattern() {
  static const TextPattern& pattern = *new TextPattern(R"re("isReplay":true)re");
  return pattern;
}

// Decimal digits come in contiguous runs of ten that start at zero, so a digit's value
// is its distance from the start of its block of digits, modulo ten.
int decimal_digit_value(utf8proc_int32_t code_point) {
  auto is_digit = [](utf8proc_int32_t c) { return c >= 0 && utf8proc_category(c) == UTF8PROC_CATEGORY_ND; };
  if (!is_digit(code_point)) return -1;
  // Walks back to the first digit of the contiguous block. '7' (U+0037) stops at U+0030 and gives
  // 7. The modulo matters where blocks touch: U+1D7D8, a zero, walks back to U+1D7CE, ten places
  // away, and gives 0.
  utf8proc_int32_t start = code_point;
  while (is_digit(start - 1)) --start;
  return static_cast<int>((code_point - start) % 10);
}

// The pointer leads into the object, so it is valid only while that object lives unchanged. A key
// whose value is JSON null still gives a non-null pointer.
const json* member(const json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

const json* path(const json& root, std::initializer_list<const char*> keys) {
  const json* node = &root;
  for (const char* key : keys) {
    node = member(*node, key);
    if (!node) return nullptr;
  }
  return node;
}

// A missing key, a value of another type and an empty string all come back as "", so callers treat
// them alike.
std::string string_at(const json& object, const char* key) {
  const json* value = member(object, key);
  return value && value->is_string() ? value->get<std::string>() : std::string();
}

// Every ytcfg.set({...}) of the page merged into one object. Some calls are not JSON
// (single quotes); they hold nothing the chat needs and are skipped.
json page_ytcfg(std::string_view page) {
  json merged = json::object();
  static constexpr std::string_view MARKER = "ytcfg.set(";
  for (size_t at = page.find(MARKER); at != std::string_view::npos;
       at = page.find(MARKER, at + MARKER.size())) {
    const size_t open = at + MARKER.size();
    auto object = balanced_json_object(page, open);
    // The search resumes just after this marker, so one unreadable call does not hide the later
    // ones.
    if (!object) continue;
    auto parsed = parse_json_bounded<json>(*object);
    // The merge is shallow: a key set again by a later call replaces the whole earlier value,
    // nested objects included.
    if (parsed.is_object()) merged.update(parsed);
  }
  return merged;
}

// simpleText wins whenever it is a string, even an empty one. Otherwise the runs are joined with
// nothing between them, so "Chat is " and "off" give "Chat is off". Null gives an empty string,
// which lets callers pass the result of path() unchecked.
std::string runs_text(const json* text) {
  if (!text) return {};
  if (auto simple = member(*text, "simpleText"); simple && simple->is_string())
    return simple->get<std::string>();
  std::string out;
  if (auto runs = member(*text, "runs"); runs && runs->is_array())
    for (const auto& run : *runs) out += string_at(run, "text");
  return out;
}

// The player's reason for not playing (members only, private, ...), when it gives one.
std::string playability_reason(std::string_view page) {
  std::optional<json> player = json_object_after(page, "var ytInitialPlayerResponse =");
  if (!player) return {};
  const json* status = path(*player, {"playabilityStatus"});
  return status ? string_at(*status, "reason") : std::string();
}

// A plain substring search, so a mere mention anywhere in the page counts. live_page_state asks
// only after both of its id patterns have failed.
bool is_consent_wall(std::string_view page) {
  return page.find("consent.youtube.com") != std::string_view::npos ||
         page.find("Before you continue to YouTube") != std::string_view::npos;
}

}  // namespace

std::optional<std::string> live_video_id_from_page(std::string_view page) {
  if (auto id = canonical_watch_pattern().first_capture(page)) return id;
  return video_id_pattern().first_capture(page);
}

std::optional<long long> viewer_count_from_page(std::string_view page) {
  // The first pattern that matches decides: if its digits do not convert, the answer is absent and
  // the later patterns are not tried.
  if (auto digits = watching_now_pattern().first_capture(page)) return count_from_digits(*digits);
  if (auto digits = watching_now_runs_pattern().first_capture(page)) return count_from_digits(*digits);
  if (live_now_pattern().found_in(page))
    if (auto digits = original_view_count_pattern().first_capture(page)) return count_from_digits(*digits);
  return std::nullopt;
}

std::optional<long long> count_from_digits(std::string_view digits) {
  long long value = 0;
  bool any_digit = false;
  auto bytes = reinterpret_cast<const utf8proc_uint8_t*>(digits.data());
  auto remaining = static_cast<utf8proc_ssize_t>(digits.size());
  while (remaining > 0) {
    utf8proc_int32_t code_point = 0;
    utf8proc_ssize_t length = utf8proc_iterate(bytes, remaining, &code_point);
    if (length <= 0) return std::nullopt;
    bytes += length;
    remaining -= length;
    if (code_point == ',' || code_point == '.') continue;
    const int digit = decimal_digit_value(code_point);
    if (digit < 0) return std::nullopt;
    // Tested before multiplying, since signed overflow is undefined. With 922337203685477580 so
    // far, a 7 still fits and gives the maximum, while an 8 lowers the limit to 922337203685477579
    // and is refused.
    if (value > (std::numeric_limits<long long>::max() - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
    any_digit = true;
  }
  if (!any_digit) return std::nullopt;
  return value;
}

ChatPageConfig chat_config_from_page(std::string_view page) {
  ChatPageConfig config;
  const json ytcfg = page_ytcfg(page);
  config.api_key = string_at(ytcfg, "INNERTUBE_API_KEY");
  config.client_version = string_at(ytcfg, "INNERTUBE_CONTEXT_CLIENT_VERSION");
  if (config.client_version.empty()) config.client_version = string_at(ytcfg, "INNERTUBE_CLIENT_VERSION");
  if (auto context = member(ytcfg, "INNERTUBE_CONTEXT"); context && context->is_object())
    config.context = *context;

  std::optional<json> initial = json_object_after(page, "var ytInitialData =");
  if (!initial) initial = json_object_after(page, "window[\"ytInitialData\"] =");
  // From here on, an early return still carries the ytcfg values; only the chat fields keep their
  // defaults.
  if (!initial) return config;
  const json* bar = path(*initial, {"contents", "twoColumnWatchNextResults", "conversationBar"});
  if (!bar) return config;
  if (const json* chat = member(*bar, "liveChatRenderer")) {
    if (auto replay = member(*chat, "isReplay"); replay && replay->is_boolean())
      config.is_replay = replay->get<bool>();
    const json* continuations = member(*chat, "continuations");
    // front() on an empty array is undefined, hence the emptiness check.
    if (continuations && continuations->is_array() && !continuations->empty()) {
      // Only the first continuation entry is read, and the first kind present in it ends the
      // search, even if its token is missing and the result stays empty.
      for (const char* kind :
           {"reloadContinuationData", "invalidationContinuationData", "timedContinuationData"}) {
        if (const json* data = member(continuations->front(), kind)) {
          config.continuation = string_at(*data, "continuation");
          break;
        }
      }
    }
  } else {
    config.unavailable_reason =
        runs_text(path(*bar, {"conversationBarRenderer", "availabilityMessage", "messageRenderer", "text"}));
  }
  return config;
}

}  // namespace vocarel

namespace vocarel {

LivePageState live_page_state(std::string_view page) {
  LivePageState state;
  std::optional<std::string> id = canonical_watch_pattern().first_capture(page);
  if (!id) id = updated_metadata_pattern().first_capture(page);
  if (!id) {
    state.kind = is_consent_wall(page) ? LivePageState::Kind::consent_wall : LivePageState::Kind::no_video;
    return state;
  }
  state.video_id = std::move(*id);
  // Tested before the live-now check, because a replay page without isLiveNow would otherwise be
  // reported as not_live.
  if (replay_pattern().found_in(page)) {
    state.kind = LivePageState::Kind::ended;
    return state;
  }
  // videoViewCountRenderer.isLive is true for a scheduled stream too; isLiveNow is not.
  if (!live_now_pattern().found_in(page)) {
    state.kind = LivePageState::Kind::not_live;
    return state;
  }
  const ChatPageConfig chat = chat_config_from_page(page);
  // The parsed flag is checked again because the raw pattern needs the exact spelling
  // "isReplay":true, while JSON allows spaces around the colon.
  if (chat.is_replay) {
    state.kind = LivePageState::Kind::ended;
  } else if (!chat.continuation.empty()) {
    state.kind = LivePageState::Kind::live;
  } else {
    state.kind = LivePageState::Kind::chat_off;
    // The chat bar's own message comes first; the player's reason is parsed only when that is
    // empty, and may be empty too.
    state.reason = chat.unavailable_reason.empty() ? playability_reason(page) : chat.unavailable_reason;
  }
  return state;
}

}  // namespace vocarel
