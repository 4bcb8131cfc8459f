// What the window writes and says for a chat record: the activity log line, the phrase
// with its narrator and speech debug line, the latest comment the voice command reads
// again, and the live-dropped announcement. Free of widgets, so every rule here can be
// checked on its own.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/events.h"
#include "core/speaking_rules.h"
#include "core/speech_queue.h"

namespace vocarel {

// The four check boxes of the settings panel that decide what is read aloud, as they
// stand when a record is handled. Shares follow the follows box.
struct ReadingToggles {
  bool comments = true;
  bool follows = true;
  bool gifts = true;
  bool announce_name = true;
};

// A phrase to hand to the speech queue, with the line the speech debug log gets for it.
struct Speech {
  std::string phrase;
  std::string narrator;
  std::string debug_line;
};

// The comment the voice command "read_last_comment" reads, with its text as received.
struct LastComment {
  std::string platform;
  std::string author;
  std::string text;
};

// "[ts] (platform/tag) author: text\n", the tag being the kind's word in language; a
// comment without text (only emotes) shows "(emote)" in language as its text.
std::string activity_log_line(const MessageEvent& record, std::string_view language, std::string_view ts);

// The phrase for the record in language, or nothing when the toggles or the speaking rules
// keep it quiet or a comment has no text to read. The author is spoken without leading "@".
std::optional<Speech> speech_for(const MessageEvent& record, const ReadingToggles& toggles,
                                 std::string_view language, std::string_view ts,
                                 const SpeakingRules& rules = {});

// last as it stands after the record: a comment with text replaces it, whatever was
// spoken; any other kind, and a comment of emotes alone, leaves it.
std::optional<LastComment> after_record(std::optional<LastComment> last, const MessageEvent& record);

// The voice command's reply: the last comment with its author, or that none came yet.
std::string last_comment_reply(const std::optional<LastComment>& last, std::string_view language,
                               EmojiSpeech emoji = EmojiSpeech::name);

// The author's name as it is read aloud: without its leading "@" characters, unless the
// name is nothing else.
std::string spoken_author(std::string_view author);

// The narrator of the platform's slot (both TikTok accounts share one); a platform no slot
// has speaks under its own key.
std::string narrator_for(std::string_view platform);

// The slot's spoken name ("TikTok 1"), or the key itself for a platform no slot has.
std::string spoken_platform_name(std::string_view platform);

// The speech debug log's line for a queue event ("skip", "clear", "pause", "resume" or
// "dropped"): "[ts] queue=<event> waiting=N too_old=N overflow=N" and the platform's line ending.
std::string queue_debug_line(std::string_view ts, std::string_view event, const SpeechQueueCounts& counts);

// The activity log's line for a connected live of platform that was lost:
// "[ts] (platform/live) TikTok 1: the live dropped; reconnecting", in language.
std::string live_dropped_log_line(std::string_view platform, std::string_view language, std::string_view ts);

// The announcement that a connected live of platform was lost.
std::string live_dropped_phrase(std::string_view platform, std::string_view language);

}  // namespace vocarel
