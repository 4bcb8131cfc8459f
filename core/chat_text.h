// Chat text from outside as the window takes it in and shows it: bounded in length at the
// intake, so no record can cost the log, the overlay or speech more than a screenful, and
// neutralised for display, so no name or message can break a line or reorder what follows.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/events.h"

namespace vocarel {

// Far above what either platform lets a viewer send (chat messages of a couple of hundred
// characters, display names of a few dozen), so real chat always passes whole, and low
// enough that a forged record lays out and is spoken in no time.
inline constexpr std::size_t MAX_CHAT_TEXT_CHARACTERS = 500;
inline constexpr std::size_t MAX_CHAT_NAME_CHARACTERS = 64;

// text when it holds at most max_characters code points; otherwise its beginning, cut at
// the last boundary between user-perceived characters (an emoji sequence or a letter with
// its accents is never split) and followed by "…", max_characters code points in all. A
// single character longer than that is cut between code points. Bytes that are not UTF-8
// count as one code point each. Only the kept part is looked at, whatever text's length.
std::string bounded_text(std::string_view text, std::size_t max_characters);

// The record with its author bounded as a name and its text as a message.
MessageEvent bounded_record(MessageEvent record);

// text as the log and both overlays show it, between FIRST STRONG ISOLATE and POP
// DIRECTIONAL ISOLATE, so the direction of its letters ends with it. Inside, line and
// paragraph breaks and tabs become spaces, other C0 and C1 control characters (and DEL)
// U+FFFD, and the bidirectional controls go (see without_bidi_controls): the letters are
// drawn in the order they were sent, so what shows is what the banned words were matched on.
std::string isolated_for_display(std::string_view text);

// text without the characters of Unicode's Bidi_Control property (marks, embeddings,
// overrides, isolates): "\u202Essa" reads "ssa", as it is then drawn, and never the word
// its reversal would draw.
std::string without_bidi_controls(std::string_view text);

}  // namespace vocarel
