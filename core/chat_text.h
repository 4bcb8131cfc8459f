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

// text as the log and the overlay show it, between FIRST STRONG ISOLATE and POP
// DIRECTIONAL ISOLATE, so the direction of its letters and any bidirectional control in
// it end with it. Inside, line and paragraph breaks and tabs become spaces, other C0 and
// C1 control characters (and DEL) U+FFFD, a POP DIRECTIONAL ISOLATE that closes nothing of
// the text's own is dropped and isolates the text leaves open are closed.
std::string isolated_for_display(std::string_view text);

}  // namespace vocarel
