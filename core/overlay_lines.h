// The overlay's two information lines (viewer counts and top viewers), built as plain text
// so the formatting rules can be checked without any window.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/events.h"

namespace vocarel {

// Whether both overlays show records of this kind: the chat, and the events a streamer
// thanks on screen. A kind added here needs its "overlay_<kind word>" row in the string table,
// unless core/event_words words it.
bool shown_on_overlays(RecordKind kind);

// The line after the platform tag of a record that is not a comment, worded whole in the
// language from the row "overlay_<kind word>" with the author, the text (each in an isolate
// of its own, so neither can reorder the line) and the count as the language writes numbers.
std::string overlay_event_text(const MessageEvent& shown, std::string_view language);

// The count grouped as the current interface language writes it: "1.500" in Portuguese,
// "1,500" in English.
std::string format_viewer_count(long long count);

// "[" card title "] n" of each slot, in the slots' order, each only when the platform's
// count is present, joined by two spaces; empty when no count is present.
std::string viewer_counts_line(const std::map<std::string, std::optional<long long>>& counts);

// "Top: " followed by the names joined with ", ", or empty for no names.
std::string top_viewers_line(const std::vector<std::string>& names);

}  // namespace vocarel
