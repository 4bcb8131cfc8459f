// The event stream's wire form (Server-Sent Events) and the JSON each event carries.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/page_speech.h"
#include "core/web_overlay.h"

namespace vocarel {

// A comment line: browsers drop it, and it keeps proxies and the page's socket from
// counting the stream as dead while the chat is quiet.
inline constexpr std::string_view SSE_KEEP_ALIVE = ": keep-alive\n\n";

// "retry: <ms>": how long the browser waits before it reconnects after a lost stream.
std::string sse_retry(int retry_ms);

// "event: <name>", "id: <id>" (when not empty) and one "data:" line, ended by a blank line.
// data must be one line; the JSON below always is, since it escapes line breaks.
std::string sse_event(std::string_view name, std::string_view id, std::string_view data);

// {"platform","tag","color","kind","author","text","sent_ms"} and, when known, "id" and
// "sender"; bytes that are not UTF-8 become U+FFFD rather than failing the line.
std::string line_json(const WebOverlayLine& line, std::int64_t sent_ms);
// {"platform","id","sender"}: the lines the page takes away (see ChatDeletion::covers).
std::string removal_json(const ChatDeletion& deletion);
// The event of a page speech event: "speech" {"id","mime","volume"}, "speech_stop" {"id"} or
// "speech_control" {"action": "clear" | "pause" | "resume"}; never kept for a reconnecting page.
std::string speech_event_frame(const PageSpeechEvent& event);
// {"text": <the viewer line>}
std::string viewer_line_json(std::string_view viewer_line);

}  // namespace vocarel
