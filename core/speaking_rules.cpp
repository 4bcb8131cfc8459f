#include "core/speaking_rules.h"

#include <utf8proc.h>

#include <cstdlib>

#include "core/chat_text.h"
#include "core/i18n.h"
#include "core/overlay_lines.h"
#include "core/text_normalize.h"
#include "core/text_trim.h"

namespace vocarel {

namespace {

// One word of a text: its bytes and its folded form.
struct Word {
  // begin and end are a half-open byte range in the text given to words_of and mean nothing for
  // another string. They are kept because folding can change a word's length, so offsets in folded
  // would not fit the text.
  std::size_t begin = 0;
  std::size_t end = 0;
  std::string folded;
};

// Marks count as part of a word so that an accent sent as a separate combining character does not
// split it. With the underscore included, "ana_maria" is one word while "ana-maria" is two.
bool is_word_character(utf8proc_int32_t c) {
  if (c == '_') return true;
  switch (utf8proc_category(c)) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
    case UTF8PROC_CATEGORY_MN:
    case UTF8PROC_CATEGORY_MC:
    case UTF8PROC_CATEGORY_ME:
    case UTF8PROC_CATEGORY_ND:
    case UTF8PROC_CATEGORY_NL:
    case UTF8PROC_CATEGORY_NO:
      return true;
    default:
      return false;
  }
}

bool is_blank(utf8proc_int32_t c) {
  const utf8proc_property_t* property = utf8proc_get_property(c);
  // Tabs and line breaks are control characters in Unicode, not separators, so the category tests
  // alone would miss them.
  return c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v' ||
         property->category == UTF8PROC_CATEGORY_ZS || property->category == UTF8PROC_CATEGORY_ZL ||
         property->category == UTF8PROC_CATEGORY_ZP;
}

// The code point at text[at] and its length in bytes; a byte that starts no valid sequence
// reads as U+FFFD of length 1, so every text can be walked.
std::pair<utf8proc_int32_t, std::size_t> code_point_at(std::string_view text, std::size_t at) {
  // at must be below text.size(), which the callers check first. The length returned is at least
  // 1, so their loops always advance, and U+FFFD is neither a word character nor a blank, so a
  // broken byte ends a word.
  utf8proc_int32_t c = 0;
  const auto used = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + at),
                                     static_cast<utf8proc_ssize_t>(text.size() - at), &c);
  if (used <= 0) return {0xFFFD, 1};
  return {c, static_cast<std::size_t>(used)};
}

// Lower case without accents, in compatibility form: what words are compared as.
std::string fold(std::string_view word, bool strip_accents) {
  utf8proc_uint8_t* mapped = nullptr;
  int options = UTF8PROC_STABLE | UTF8PROC_COMPAT | UTF8PROC_CASEFOLD | UTF8PROC_IGNORE;
  // Decomposing first turns an accented letter into a letter and a mark, and the mark is then
  // dropped, so "É" becomes "e". With accents kept, composing makes the one-character and
  // two-character spellings of "é" equal.
  options |= strip_accents ? (UTF8PROC_DECOMPOSE | UTF8PROC_STRIPMARK) : UTF8PROC_COMPOSE;
  const utf8proc_ssize_t length = utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(word.data()),
                                               static_cast<utf8proc_ssize_t>(word.size()), &mapped,
                                               static_cast<utf8proc_option_t>(options));
  // Invalid UTF-8 makes the mapping fail. The raw bytes are returned, so two identical broken
  // names still compare equal.
  if (length < 0) return std::string(word);
  std::string out(reinterpret_cast<const char*>(mapped), static_cast<std::size_t>(length));
  // utf8proc_map allocates the buffer with malloc and leaves it to the caller to free.
  std::free(mapped);
  return out;
}

std::vector<Word> words_of(std::string_view text) {
  std::vector<Word> words;
  std::size_t at = 0;
  while (at < text.size()) {
    auto [c, length] = code_point_at(text, at);
    if (!is_word_character(c)) {
      at += length;
      continue;
    }
    // at still points to the word character just found, so the inner loop reads it again and takes
    // at least that one.
    Word word;
    word.begin = at;
    while (at < text.size()) {
      std::tie(c, length) = code_point_at(text, at);
      if (!is_word_character(c)) break;
      at += length;
    }
    word.end = at;
    word.folded = fold(text.substr(word.begin, word.end - word.begin), true);
    // A word of marks alone folds to nothing and cannot match anything.
    if (!word.folded.empty()) words.push_back(std::move(word));
  }
  return words;
}

// The banned entries as runs of folded words; blank entries are left out.
std::vector<std::vector<std::string>> banned_runs(const std::vector<std::string>& banned) {
  // Punctuation inside an entry only separates its words: "foo-bar" gives the run "foo", "bar",
  // which also matches "Foo bar" in a comment.
  std::vector<std::vector<std::string>> runs;
  for (const std::string& entry : banned) {
    std::vector<std::string> run;
    for (Word& word : words_of(entry)) run.push_back(std::move(word.folded));
    if (!run.empty()) runs.push_back(std::move(run));
  }
  return runs;
}

// The number of words of the longest banned run that starts at words[at], or 0.
std::size_t banned_run_at(const std::vector<Word>& words, std::size_t at,
                          const std::vector<std::vector<std::string>>& runs) {
  std::size_t longest = 0;
  for (const auto& run : runs) {
    // Skips runs that cannot beat the longest so far and keeps words[at + i] in range. With "foo"
    // and "foo bar" both banned, "foo bar" counts as 2 and is replaced once, as a whole.
    if (run.size() <= longest || at + run.size() > words.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < run.size() && same; ++i) same = words[at + i].folded == run[i];
    if (same) longest = run.size();
  }
  return longest;
}

// Runs of blanks become one space, and none is left at either end.
std::string collapse_blanks(std::string_view text) {
  std::string out;
  bool pending_space = false;
  std::size_t at = 0;
  while (at < text.size()) {
    const auto [c, length] = code_point_at(text, at);
    if (is_blank(c)) {
      // Blanks before the first visible character set nothing, and a space still pending at the
      // end is not written, so " a \n b " gives "a b".
      pending_space = !out.empty();
    } else {
      if (pending_space) out += ' ';
      pending_space = false;
      out.append(text.substr(at, length));
    }
    at += length;
  }
  return out;
}

// An ignored-list name or an author as they are compared: no blanks around, no leading "@",
// case folded.
std::string user_key(std::string_view name) {
  std::string trimmed = trim_unicode_space(name);
  // rest is a view into trimmed, which must stay alive and unchanged until fold has run.
  std::string_view rest = trimmed;
  while (rest.starts_with('@')) rest.remove_prefix(1);
  // The second trim drops blanks that stood between "@" and the name, so " @ Ana" gives "ana".
  // Accents are kept: "José" and "Jose" are different users.
  return fold(trim_unicode_space(rest), false);
}

}  // namespace

std::string_view banned_words_action_word(BannedWordsAction action) {
  switch (action) {
    case BannedWordsAction::skip:
      return "skip";
    case BannedWordsAction::remove:
      return "remove";
    case BannedWordsAction::bleep:
      return "bleep";
  }
  return "skip";
}

std::optional<BannedWordsAction> banned_words_action_from_word(std::string_view word) {
  // Searching through banned_words_action_word keeps the spellings in one place. A new action must
  // be added to this list too, or its stored word would read as unknown. Case counts: "Skip" gives
  // nothing.
  for (auto action : {BannedWordsAction::skip, BannedWordsAction::remove, BannedWordsAction::bleep})
    if (banned_words_action_word(action) == word) return action;
  return std::nullopt;
}

std::string_view spoken_format_word(SpokenFormat format) {
  switch (format) {
    case SpokenFormat::name_says:
      return "name_says";
    case SpokenFormat::text_only:
      return "text_only";
    case SpokenFormat::name_text:
      return "name_text";
  }
  return "name_says";
}

std::optional<SpokenFormat> spoken_format_from_word(std::string_view word) {
  // As with the actions, a new format has to be listed here to be recognised.
  for (auto format : {SpokenFormat::name_says, SpokenFormat::text_only, SpokenFormat::name_text})
    if (spoken_format_word(format) == word) return format;
  return std::nullopt;
}

SpokenFormat spoken_form(bool announce_name, SpokenFormat format) {
  return announce_name ? format : SpokenFormat::text_only;
}

bool reads_platform(const SpeakingRules& rules, std::string_view platform) {
  const auto slot = slot_index(platform);
  return !slot || rules.read_aloud[*slot];
}

bool is_ignored_user(const SpeakingRules& rules, std::string_view author) {
  if (rules.ignored_users.empty()) return false;
  const std::string key = user_key(author);
  // An author of only blanks or "@" has an empty key, which would otherwise equal that of a blank
  // entry in the list.
  if (key.empty()) return false;
  for (const std::string& name : rules.ignored_users)
    if (user_key(name) == key) return true;
  return false;
}

// Blanks before the mark do not hide a command: "  !play" counts, "play!" does not.
bool is_chat_command(std::string_view text) { return trim_unicode_space(text).starts_with('!'); }

std::string replace_banned_words(std::string_view text, const std::vector<std::string>& banned,
                                 std::string_view replacement) {
  const auto runs = banned_runs(banned);
  if (runs.empty()) return std::string(text);
  const std::vector<Word> words = words_of(text);
  std::string out;
  // End of the part of text already dealt with. For "oh Foo, bar" with "foo bar" banned, the match
  // covers bytes 3 to 11: "oh " is copied, the replacement follows, and copied becomes 11. The
  // comma inside the match goes with it, while text between matches is kept byte for byte.
  std::size_t copied = 0;
  for (std::size_t i = 0; i < words.size();) {
    const std::size_t length = banned_run_at(words, i, runs);
    if (length == 0) {
      ++i;
      continue;
    }
    out.append(text.substr(copied, words[i].begin - copied));
    out.append(replacement);
    copied = words[i + length - 1].end;
    // Jumping past the whole run keeps matches from overlapping.
    i += length;
  }
  out.append(text.substr(copied));
  return out;
}

bool has_banned_word(std::string_view text, const std::vector<std::string>& banned) {
  const auto runs = banned_runs(banned);
  if (runs.empty()) return false;
  const std::vector<Word> words = words_of(text);
  for (std::size_t i = 0; i < words.size(); ++i)
    if (banned_run_at(words, i, runs) > 0) return true;
  return false;
}

std::string displayed_text(std::string_view text, const SpeakingRules& rules) {
  // Matched on the text as it is drawn: a reversal would hide a word from the list.
  return replace_banned_words(without_bidi_controls(text), rules.banned_words, BANNED_WORD_MASK);
}

std::string cut_spoken_text(std::string_view text, int max_chars, std::string_view language) {
  if (max_chars <= 0) return std::string(text);
  // Byte offset where character number max_chars starts, and the last blank before it.
  std::size_t at = 0;
  std::size_t last_blank = std::string_view::npos;
  int count = 0;
  // Counts code points, not bytes, so a limit cannot cut a UTF-8 sequence in half. A separate
  // combining accent counts as one character.
  while (at < text.size() && count < max_chars) {
    const auto [c, length] = code_point_at(text, at);
    if (is_blank(c)) last_blank = at;
    at += length;
    ++count;
  }
  // A text that ends within the limit is returned unchanged, without the "and so on" words.
  if (at >= text.size()) return std::string(text);
  std::size_t cut = at;
  const bool inside_word = !is_blank(code_point_at(text, at).first);
  // With a limit of 9, "one two three" stops inside "three" and goes back to the blank at byte 7,
  // keeping "one two". With a limit of 7 it stops on that blank and cuts there. A single long word
  // has no blank to go back to and is cut inside.
  if (inside_word && last_blank != std::string_view::npos) cut = last_blank;
  std::string kept = collapse_blanks(text.substr(0, cut));
  // A comma or colon left at the cut would be read as a pause before "and so on".
  while (!kept.empty() && std::string_view(",;:-").find(kept.back()) != std::string_view::npos)
    kept.pop_back();
  // Removing punctuation can uncover a space: "one -" becomes "one ", which needs trimming again
  // before the closing words are joined on.
  kept = collapse_blanks(kept);
  const std::string so_on = t_in(language, "spoken_and_so_on");
  // The closing words are added after the cut, so the result can be longer than max_chars.
  return kept.empty() ? so_on : kept + " " + so_on;
}

std::optional<std::string> spoken_comment_text(std::string_view text, const SpeakingRules& rules,
                                               std::string_view language) {
  std::string spoken = text_for_speech(text, language, rules.emoji_speech);
  if (!rules.banned_words.empty() && has_banned_word(spoken, rules.banned_words)) {
    switch (rules.banned_words_action) {
      case BannedWordsAction::skip:
        return std::nullopt;
      case BannedWordsAction::remove:
        spoken = collapse_blanks(replace_banned_words(spoken, rules.banned_words, ""));
        break;
      case BannedWordsAction::bleep:
        spoken = replace_banned_words(spoken, rules.banned_words, t_in(language, "spoken_bleep"));
        break;
    }
  }
  spoken = cut_spoken_text(spoken, rules.max_spoken_chars, language);
  // Nothing left to say (all words removed, only blanks): no "Ana disse:" with nothing after.
  if (collapse_blanks(spoken).empty()) return std::nullopt;
  return spoken;
}

bool passes_speaking_rules(const MessageEvent& record, const SpeakingRules& rules) {
  if (!reads_platform(rules, record.platform)) return false;
  if (is_ignored_user(rules, record.author)) return false;
  if (record.kind == RecordKind::comment && rules.skip_commands && is_chat_command(record.text)) return false;
  if (record.kind == RecordKind::gift && record.diamonds < rules.min_gift_diamonds) return false;
  return passes_event_rules(record, rules.events);
}

std::optional<MessageEvent> overlay_record(const MessageEvent& record, const SpeakingRules& rules) {
  if (!shown_on_overlays(record.kind)) return std::nullopt;
  // Likes come by the hundred on a busy live: on screen only for a streamer who reads them.
  if (record.kind == RecordKind::like && !rules.events.likes) return std::nullopt;
  if (is_ignored_user(rules, record.author)) return std::nullopt;
  MessageEvent shown = record;
  shown.text = displayed_text(record.text, rules);
  return shown;
}

}  // namespace vocarel
