// The event stream's framing of lines the chat controls: whatever a name or a message holds,
// each event is exactly one event line, one id line and one data line ended by a blank
// line, its JSON reads back to the isolated, cleaned texts the page draws, and no byte of it
// is anything but UTF-8; the same for a line's message id and sender and for a deletion.
#include <nlohmann/json.hpp>
#include <string>

#include "core/chat_text.h"
#include "platform/web_overlay/sse_frames.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using nlohmann::json;

bool valid_utf8(const std::string& text) {
  try {
    (void)json(text).dump();
    return true;
  } catch (const json::type_error&) {
    return false;
  }
}

// frame is "event: <name>\n" ["id: <id>\n"] "data: <data>\n\n" with data one line; gives data.
std::string data_of(const std::string& frame, std::string_view name, std::string_view id) {
  std::string expected_head = "event: " + std::string(name) + "\n";
  if (!id.empty()) expected_head += "id: " + std::string(id) + "\n";
  expected_head += "data: ";
  FUZZ_CHECK(frame.starts_with(expected_head));
  FUZZ_CHECK(frame.ends_with("\n\n"));
  const std::string data = frame.substr(expected_head.size(), frame.size() - expected_head.size() - 2);
  FUZZ_CHECK(data.find('\n') == std::string::npos && data.find('\r') == std::string::npos);
  FUZZ_CHECK(valid_utf8(frame));
  return data;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks the kind and where the input splits into name and message.
  const std::string_view input = vocarel::fuzz::as_text(data + 1, size - 1);
  const std::size_t cut = input.empty() ? 0 : data[0] % (input.size() + 1);
  const std::string author = vocarel::isolated_for_display(input.substr(0, cut));
  const std::string text = vocarel::isolated_for_display(input.substr(cut));
  const auto kind = (data[0] & 0x80) ? vocarel::RecordKind::follow : vocarel::RecordKind::comment;
  const vocarel::WebOverlayLine line{"tiktok", "[TikTok 1]", "#fe2c55", kind, author, text};
  const std::int64_t sent_ms = static_cast<std::int64_t>(data[0]) * 1000003;

  const std::string frame = vocarel::sse_event("line", "1700000000000-42", vocarel::line_json(line, sent_ms));
  const json parsed = json::parse(data_of(frame, "line", "1700000000000-42"), nullptr, false);
  FUZZ_CHECK(parsed.is_object());
  // isolated_for_display always gives UTF-8, so the texts come back byte for byte.
  FUZZ_CHECK(parsed.value("author", std::string()) == author);
  FUZZ_CHECK(parsed.value("text", std::string()) == text);
  FUZZ_CHECK(parsed.value("kind", std::string()) ==
             (kind == vocarel::RecordKind::follow ? "follow" : "comment"));
  FUZZ_CHECK(parsed.value("sent_ms", std::int64_t{-1}) == sent_ms);

  // The viewer line and a line of raw bytes (not UTF-8 at all) are framed as safely.
  const std::string raw(input);
  const std::string viewers = vocarel::sse_event("viewers", "", vocarel::viewer_line_json(raw));
  const json counted = json::parse(data_of(viewers, "viewers", ""), nullptr, false);
  FUZZ_CHECK(counted.is_object() && counted["text"].is_string());
  if (valid_utf8(raw)) FUZZ_CHECK(counted["text"] == raw);
  const vocarel::WebOverlayLine unclean{"youtube", "", "", vocarel::RecordKind::comment, raw, raw, raw, raw};
  (void)data_of(vocarel::sse_event("line", "", vocarel::line_json(unclean, 0)), "line", "");

  // A deletion names its message and viewer with whatever the platform sent.
  const vocarel::ChatDeletion deletion{"twitch", raw, raw};
  const json removed =
      json::parse(data_of(vocarel::sse_event("removed", "", vocarel::removal_json(deletion)), "removed", ""),
                  nullptr, false);
  FUZZ_CHECK(removed.is_object() && removed["id"].is_string() && removed["sender"].is_string());
  if (valid_utf8(raw)) FUZZ_CHECK(removed["id"] == raw && removed["sender"] == raw);
  return 0;
}
