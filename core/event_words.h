// How YouTube's paid and member events are worded: the words that follow the author's
// name ("sent a Super Chat of $5.00: thanks!"), in an interface language, with counts written
// as that language groups them and prices as the platform displayed them. The activity log,
// both overlays and the voice all say the same.
#pragma once

#include <string>
#include <string_view>

#include "core/events.h"

namespace vocarel {

// Whether the kind is worded here: YouTube's paid and member kinds (TikTok's have rows of
// their own, "speak_<kind>" and "overlay_<kind>").
bool has_event_words(RecordKind kind);

// The words for record in language; message is the viewer's own text as this use shows it
// (masked for the screen, rewritten for the voice; empty for none), added after the words. A
// sticker's label and a level name are the record's text and come in without the rules of
// viewers' text, as the platform names them. Empty for the kinds has_event_words denies.
std::string event_words(const MessageEvent& record, std::string_view language, const std::string& message);

}  // namespace vocarel
