// The streamer's rules for what is read aloud and how: which accounts speak, commands,
// ignored users, banned words, the length cut, the spoken form and the gift threshold.
// Widget-free, so the window, the overlays and the tests all apply the same decisions.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/event_rules.h"
#include "core/events.h"
#include "core/source_slots.h"
#include "core/speech_text.h"

namespace vocarel {

enum class BannedWordsAction { skip, remove, bleep };
enum class SpokenFormat { name_says, text_only, name_text };

// What the log and the overlays show in place of a banned word.
inline constexpr std::string_view BANNED_WORD_MASK = "***";

constexpr std::array<bool, SOURCE_COUNT> all_read() {
  std::array<bool, SOURCE_COUNT> read{};
  read.fill(true);
  return read;
}

struct SpeakingRules {
  std::array<bool, SOURCE_COUNT> read_aloud = all_read();  // by slot (core/source_slots.h)
  bool skip_commands = true;
  std::vector<std::string> ignored_users;
  std::vector<std::string> banned_words;
  BannedWordsAction banned_words_action = BannedWordsAction::skip;
  int max_spoken_chars = 200;  // 0: no limit
  SpokenFormat spoken_format = SpokenFormat::name_says;
  long long min_gift_diamonds = 0;
  EmojiSpeech emoji_speech = EmojiSpeech::name;
  EventRules events;  // the paid, member and TikTok-only kinds
};

// The settings words of the two choices ("skip", "name_says", ...), and back; an unknown
// word gives nothing.
std::string_view banned_words_action_word(BannedWordsAction action);
std::optional<BannedWordsAction> banned_words_action_from_word(std::string_view word);
std::string_view spoken_format_word(SpokenFormat format);
std::optional<SpokenFormat> spoken_format_from_word(std::string_view word);
// How a comment is spoken: the stored "announce_name" off means the text alone whatever the
// stored format, so the older file's pair and the one control the window shows agree.
SpokenFormat spoken_form(bool announce_name, SpokenFormat format);

// Whether the account's records are read aloud at all; a platform no slot has is.
bool reads_platform(const SpeakingRules& rules, std::string_view platform);

// Whether author is on the ignored list: case-insensitive, with or without a leading "@"
// on either side, blanks around the name not counting.
bool is_ignored_user(const SpeakingRules& rules, std::string_view author);

// A chat command ("!dado"): the text starts with "!" once blanks are left out.
bool is_chat_command(std::string_view text);

// text with every banned word (or banned run of words) replaced by replacement. Words are
// compared whole, ignoring case and accents (compatibility forms count as their letters).
std::string replace_banned_words(std::string_view text, const std::vector<std::string>& banned,
                                 std::string_view replacement);

// Whether text holds any banned word, compared as replace_banned_words does.
bool has_banned_word(std::string_view text, const std::vector<std::string>& banned);

// A comment's text as the log and overlays show it: as received without bidirectional
// controls (so it reads in the order it was sent), banned words masked.
std::string displayed_text(std::string_view text, const SpeakingRules& rules);

// text cut to at most max_chars characters at a word boundary (a single word longer than
// that is cut inside), followed by the word for "and so on" in language; text within the
// limit, or a limit of 0, leaves it unchanged.
std::string cut_spoken_text(std::string_view text, int max_chars, std::string_view language);

// The comment's words as they are spoken (links, laughter, emoji and, in Portuguese, slang
// rewritten by text_for_speech, banned words handled, cut to length), or nothing when the comment is not to
// be spoken for its text.
std::optional<std::string> spoken_comment_text(std::string_view text, const SpeakingRules& rules,
                                               std::string_view language);

// Whether the record is read aloud for who sent it, its account and its kind-specific
// rules (commands, the gift threshold, the event rules); its text's banned words are
// spoken_comment_text's.
bool passes_speaking_rules(const MessageEvent& record, const SpeakingRules& rules);

// The record as an overlay shows it (banned words masked), or nothing when no overlay shows
// it: only the kinds of shown_on_overlays appear (likes only while they are read), and never
// those of an ignored user.
std::optional<MessageEvent> overlay_record(const MessageEvent& record, const SpeakingRules& rules);

}  // namespace vocarel
