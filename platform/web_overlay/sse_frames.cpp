/*
 * Builds the text of a Server-Sent Events stream from chat lines, removals, viewer lines and
 * speech events. The JSON builders go through one_line(), which keeps a value on a single line,
 * and sse_event() wraps such a value in a frame; speech_event_frame() does both steps at once.
 * Nothing here keeps state.
 */
#include "platform/web_overlay/sse_frames.h"

#include <nlohmann/json.hpp>

namespace vocarel {

namespace {

// Indent -1 gives compact output, and a line break inside a string is written as an escape, so the
// result fits one data field.
std::string one_line(const nlohmann::json& value) {
  return value.dump(-1, ' ', /*ensure_ascii=*/false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

std::string sse_retry(int retry_ms) { return "retry: " + std::to_string(retry_ms) + "\n\n"; }

std::string sse_event(std::string_view name, std::string_view id, std::string_view data) {
  std::string frame;
  // The fixed parts add up to 21 characters (8 for event, 5 for id, 8 for data), so 24 spare ones
  // cover the whole frame.
  frame.reserve(name.size() + id.size() + data.size() + 24);
  frame.append("event: ").append(name).append("\n");
  if (!id.empty()) frame.append("id: ").append(id).append("\n");
  frame.append("data: ").append(data).append("\n\n");
  return frame;
}

std::string line_json(const WebOverlayLine& line, std::int64_t sent_ms) {
  nlohmann::json value{{"platform", line.platform}, {"tag", line.tag},
                       {"color", line.color},       {"kind", std::string(kind_word(line.kind))},
                       {"author", line.author},     {"text", line.text},
                       {"sent_ms", sent_ms}};
  // Only the platforms whose moderators delete chat name their lines.
  if (!line.message_id.empty()) value["id"] = line.message_id;
  if (!line.sender.empty()) value["sender"] = line.sender;
  return one_line(value);
}

std::string removal_json(const ChatDeletion& deletion) {
  return one_line(
      {{"platform", deletion.platform}, {"id", deletion.message_id}, {"sender", deletion.sender}});
}

std::string speech_event_frame(const PageSpeechEvent& event) {
  using Kind = PageSpeechEvent::Kind;
  switch (event.kind) {
    case Kind::phrase:
      // The empty id leaves out the id field, so the browser's last event id stays as it was.
      return sse_event("speech", "",
                       one_line({{"id", event.id}, {"mime", event.mime}, {"volume", event.volume}}));
    case Kind::stop:
      return sse_event("speech_stop", "", one_line({{"id", event.id}}));
    case Kind::clear:
      return sse_event("speech_control", "", one_line({{"action", "clear"}}));
    case Kind::pause:
      return sse_event("speech_control", "", one_line({{"action", "pause"}}));
    case Kind::resume:
      break;
  }
  return sse_event("speech_control", "", one_line({{"action", "resume"}}));
}

std::string viewer_line_json(std::string_view viewer_line) {
  return one_line({{"text", std::string(viewer_line)}});
}

}  // namespace vocarel
