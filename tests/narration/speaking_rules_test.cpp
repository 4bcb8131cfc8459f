// The streamer's reading rules: who and what is never read, banned words in their three
// actions, the length cut, the spoken form and the gift threshold, on both platforms and in
// the languages whose words differ.
#include "core/speaking_rules.h"

#include <gtest/gtest.h>

#include "core/config.h"
#include "core/i18n.h"
#include "core/narration.h"
#include "core/settings.h"

namespace vocarel {
namespace {

using nlohmann::ordered_json;

// Needed as an argument of speech_for. No test in these suites compares the debug line, so its
// value does not affect a result.
constexpr const char* TS = "12:34:56";

// Sets the words and the action and leaves the other rules at their defaults, so a changed text in
// a test comes from the banned words or from a default.
SpeakingRules banned(std::vector<std::string> words, BannedWordsAction action) {
  SpeakingRules rules;
  rules.banned_words = std::move(words);
  rules.banned_words_action = action;
  return rules;
}

// The defaults exist twice, in the settings tree and in the members of SpeakingRules. The
// read_aloud switches are compared between the two, while the other values are written out, so
// changing a default in the settings also means changing it here.
TEST(SpeakingRulesSettings, DefaultsOfTheSettingsFileGiveTheDefaultRules) {
  const SpeakingRules rules = speaking_rules_from_settings(DEFAULTS);
  const SpeakingRules expected;
  EXPECT_EQ(rules.read_aloud, expected.read_aloud);
  EXPECT_TRUE(rules.skip_commands);
  EXPECT_TRUE(rules.ignored_users.empty());
  EXPECT_TRUE(rules.banned_words.empty());
  EXPECT_EQ(rules.banned_words_action, BannedWordsAction::skip);
  EXPECT_EQ(rules.max_spoken_chars, 200);
  EXPECT_EQ(rules.spoken_format, SpokenFormat::name_says);
  EXPECT_EQ(rules.min_gift_diamonds, 0);
}

// Each setting falls back by itself: a bad value does not cost the good ones beside it. An unknown
// name such as "shout" gives the default format, and a string where a list belongs gives an empty
// list.
TEST(SpeakingRulesSettings, HandEditedValuesOfTheWrongKindKeepTheirDefaults) {
  const auto tree = ordered_json::parse(R"({
    "read_tiktok": false, "read_tiktok2": "no", "read_youtube": 0, "skip_commands": false,
    "ignored_users": ["@bot", 7, null, "Nightbot"], "banned_words": "feio",
    "banned_words_action": "bleep", "max_spoken_chars": -5, "spoken_format": "shout",
    "min_gift_diamonds": 10})");
  const SpeakingRules rules = speaking_rules_from_settings(tree);
  EXPECT_FALSE(rules.read_aloud[0]);  // tiktok
  // The string "no" and the number 0 are not booleans, so neither is taken as off. Only a real
  // false, as for the first account, turns reading off.
  EXPECT_TRUE(rules.read_aloud[1]);   // tiktok2
  EXPECT_TRUE(rules.read_aloud[2]);   // youtube
  EXPECT_FALSE(rules.skip_commands);
  // Entries that are not strings are dropped and the rest of the list survives. The @ stays in the
  // stored name, because matching is what disregards it.
  EXPECT_EQ(rules.ignored_users, (std::vector<std::string>{"@bot", "Nightbot"}));
  EXPECT_TRUE(rules.banned_words.empty());
  EXPECT_EQ(rules.banned_words_action, BannedWordsAction::bleep);
  EXPECT_EQ(rules.max_spoken_chars, 0);  // a negative limit is no limit, never silence
  EXPECT_EQ(rules.spoken_format, SpokenFormat::name_says);
  EXPECT_EQ(rules.min_gift_diamonds, 10);
}

TEST(SpeakingRulesUsers, IgnoredNamesMatchWithoutCaseOrAt) {
  SpeakingRules rules;
  // The entries are as untidy as typed ones: mixed case, a trailing blank, a no-break space before
  // the @. The last two come down to nothing once trimmed and must match nobody, which the authors
  // "" and "@" below check. Without that rule, one empty line in the list would silence nameless
  // authors.
  rules.ignored_users = {"@StreamBot", "nightbot ", "\xC2\xA0@ANA", "", "@"};
  struct Case {
    const char* author;
    bool ignored;
  };
  for (const Case& c : std::vector<Case>{
           {"streambot", true},
           {"@STREAMBOT", true},
           {"  Nightbot", true},
           {"@nightbot", true},
           {"ana", true},
           {"Ána", false},  // a different name, not a case form
           {"anabela", false},
           {"stream bot", false},
           {"", false},
           {"@", false},
       }) {
    EXPECT_EQ(is_ignored_user(rules, c.author), c.ignored) << c.author;
  }
}

// Blanks before the mark are passed over, but a mark elsewhere does not count. The inverted
// Spanish mark is a different character, so "¡hola!" is ordinary chat.
TEST(SpeakingRulesCommands, OnlyTextsThatStartWithTheBangAreCommands) {
  EXPECT_TRUE(is_chat_command("!dado"));
  EXPECT_TRUE(is_chat_command("  !sr musica"));
  EXPECT_FALSE(is_chat_command("oi!"));
  EXPECT_FALSE(is_chat_command(""));
  EXPECT_FALSE(is_chat_command("¡hola!"));
}

TEST(SpeakingRulesBannedWords, WholeWordsMatchWithoutCaseAccentsOrCompatibilityForms) {
  struct Case {
    std::vector<std::string> words;
    const char* text;
    const char* masked;
  };
  // When nothing matches, masked repeats the text exactly, punctuation and spacing included. A
  // phrase matches as a run of words with any amount of blanks between them, so "sai   daqui" is
  // caught and becomes a single mask, while "sai agora daqui" is not. Entries without a letter,
  // such as "!!", match nothing.
  for (const Case& c : std::vector<Case>{
           {{"feio"}, "Que FEIO!", "Que ***!"},
           {{"voce"}, "Você é chato", "*** é chato"},
           {{"Você"}, "voce e VOCE", "*** e ***"},
           {{"feio"}, "feioso e nada feio", "feioso e nada ***"},
           {{"sai daqui"}, "ei, sai   daqui agora", "ei, *** agora"},
           {{"sai daqui"}, "sai agora daqui", "sai agora daqui"},
           {{"scheisse"}, "So eine Scheiße!", "So eine ***!"},
           {{"feio"}, "\xEF\xBD\x86\xEF\xBD\x85\xEF\xBD\x89\xEF\xBD\x8F?", "***?"},  // full-width letters
           {{"", "  ", "!!"}, "nada feio", "nada feio"},
           {{"feio", "feio demais"}, "feio demais mesmo", "*** mesmo"},  // the longest run wins
           {{"x"}, "x\xFFx y", "***\xFF*** y"},  // a stray byte separates words and stays as it came
       }) {
    EXPECT_EQ(replace_banned_words(c.text, c.words, "***"), c.masked) << c.text;
    // The expected answer is derived from the row: a masked text that differs from the input means
    // a banned word was found. This holds the two functions to the same matching rules.
    EXPECT_EQ(has_banned_word(c.text, c.words), std::string(c.text) != c.masked) << c.text;
  }
}

TEST(SpeakingRulesLength, CutsAtAWordBoundaryAndSaysAndSoOnInTheLanguage) {
  struct Case {
    const char* text;
    int max_chars;
    const char* language;
    const char* spoken;
  };
  // A limit of 0 means no cut, and a text of exactly the limit, 19 characters here, stays whole.
  // At 10 the cut lands inside "tres", so the text goes back to "um dois". A single word longer
  // than the limit has no blank to go back to and is cut inside. The closing words are added after
  // the cut, so the result can be longer than the limit.
  for (const Case& c : std::vector<Case>{
           {"um dois tres quatro", 0, "pt", "um dois tres quatro"},
           {"um dois tres quatro", 19, "pt", "um dois tres quatro"},
           {"um dois tres quatro", 10, "pt", "um dois etcetera"},
           {"um dois tres quatro", 12, "en", "um dois tres and so on"},  // the cut falls on a blank
           {"um dois, tres", 9, "de", "um dois und so weiter"},          // no comma before the words
           {"supercalifragilistico", 5, "it", "super eccetera"},
           {"ação é ótima", 6, "es", "ação é etcetera"},  // characters, not bytes
           {"ab cd", 1, "fr", "a et cetera"},
       }) {
    EXPECT_EQ(cut_spoken_text(c.text, c.max_chars, c.language), c.spoken) << c.text << " " << c.max_chars;
  }
}

// The order matters: the text is normalized first and the banned words are matched afterwards. In
// Portuguese "vc" becomes "voce" and is caught, whereas in English and German it stays "vc" and
// passes. After a removal the leftover blanks close up, giving "e demais", and if no words remain
// there is no text to speak.
TEST(SpeakingRulesSpokenText, BannedWordsActOnTheNormalizedText) {
  struct Case {
    SpeakingRules rules;
    const char* text;
    const char* language;
    std::optional<std::string> spoken;
  };
  const auto skip = banned({"voce", "feio"}, BannedWordsAction::skip);
  const auto remove = banned({"voce", "feio"}, BannedWordsAction::remove);
  const auto bleep = banned({"voce", "feio"}, BannedWordsAction::bleep);
  for (const Case& c : std::vector<Case>{
           {skip, "vc e feio", "pt", std::nullopt},  // "vc" is read as "voce"
           {skip, "oi gente", "pt", "oi gente"},
           {remove, "vc   e FEIO demais", "pt", "e demais"},
           {remove, "feio", "pt", std::nullopt},  // nothing left to say
           {bleep, "vc e feio", "pt", "bip e bip"},
           {bleep, "vc e feio", "en", "vc e beep"},  // the slang is Portuguese only
           {bleep, "vc e feio", "de", "vc e piep"},
           {SpeakingRules{}, "kkkkk vc", "pt", "hahaha voce"},
           {SpeakingRules{}, "   ", "pt", std::nullopt},
       }) {
    EXPECT_EQ(spoken_comment_text(c.text, c.rules, c.language), c.spoken) << c.text << " " << c.language;
  }
}

struct SpeakCase {
  std::string name;
  MessageEvent record;
  SpeakingRules rules;
  ReadingToggles toggles;
  std::string language;
  std::optional<std::string> phrase;
};

// Starts from the default rules and lets the callback change what the row is about, so a table row
// names just the settings that matter to it.
SpeakingRules with(std::function<void(SpeakingRules&)> change) {
  SpeakingRules rules;
  change(rules);
  return rules;
}

// Runs whole records through speech_for, so it covers how the rules combine. The command rule is
// for comments, and a gift text starting with "!" is still read, while the list of ignored users
// also silences follows.
TEST(SpeakingRulesPhrase, EveryRuleOnBothPlatformsAndInTheLanguages) {
  const ReadingToggles on{};
  // The values are given by position, and the fourth one switches the name off. A member inserted
  // before it would move the false onto another switch.
  const ReadingToggles no_name{true, true, true, false};
  std::string long_text;
  // Each round adds 8 characters, 320 in all, well past the default limit of 200. In the row that
  // uses it, "oi" and 24 words make 2 + 24 * 8 = 194 characters, and a 25th would make 202, hence
  // the 24 * 8 in the expected phrase. The introduction "Ana said: " is not counted against the
  // limit.
  for (int i = 0; i < 40; ++i) long_text += " palavra";
  // The fifth value in the gift records is the worth in diamonds. The threshold is inclusive: with
  // a minimum of 5, a gift of 1 is silent and a gift of 5 is read.
  const std::vector<SpeakCase> cases = {
      {"says form", {"tiktok", RecordKind::comment, "Ana", "oi"}, {}, on, "pt", "Ana disse: oi"},
      {"says form, German",
       {"youtube", RecordKind::comment, "Ana", "hallo"},
       {},
       on,
       "de",
       "Ana sagt: hallo"},
      {"text only",
       {"youtube", RecordKind::comment, "Ana", "oi"},
       with([](auto& r) { r.spoken_format = SpokenFormat::text_only; }),
       on,
       "pt",
       "oi"},
      {"name and text",
       {"tiktok2", RecordKind::comment, "Ana", "oi"},
       with([](auto& r) { r.spoken_format = SpokenFormat::name_text; }),
       on,
       "fr",
       "Ana : oi"},
      {"name toggle off wins",
       {"tiktok", RecordKind::comment, "Ana", "oi"},
       with([](auto& r) { r.spoken_format = SpokenFormat::name_text; }),
       no_name,
       "pt",
       "oi"},
      {"command, TikTok", {"tiktok", RecordKind::comment, "Ana", "!dado"}, {}, on, "pt", std::nullopt},
      {"command, YouTube", {"youtube", RecordKind::comment, "Ana", " !sr"}, {}, on, "en", std::nullopt},
      {"commands read when asked",
       {"youtube", RecordKind::comment, "Ana", "!sr"},
       with([](auto& r) { r.skip_commands = false; }),
       on,
       "en",
       "Ana said: !sr"},
      {"a gift text is no command", {"tiktok", RecordKind::gift, "Ana", "!rosa"}, {}, on, "pt", "Ana !rosa"},
      {"ignored comment",
       {"youtube", RecordKind::comment, "@Nightbot", "oi"},
       with([](auto& r) { r.ignored_users = {"nightbot"}; }),
       on,
       "pt",
       std::nullopt},
      {"ignored follower",
       {"tiktok", RecordKind::follow, "Bot", ""},
       with([](auto& r) { r.ignored_users = {"@bot"}; }),
       on,
       "pt",
       std::nullopt},
      {"first account quiet",
       {"tiktok", RecordKind::comment, "Ana", "oi"},
       with([](auto& r) { r.read_aloud[0] = false; }),
       on,
       "pt",
       std::nullopt},
      {"second account still reads",
       {"tiktok2", RecordKind::comment, "Ana", "oi"},
       with([](auto& r) { r.read_aloud[0] = false; }),
       on,
       "pt",
       "Ana disse: oi"},
      {"YouTube quiet",
       {"youtube", RecordKind::comment, "Ana", "oi"},
       with([](auto& r) { r.read_aloud[2] = false; }),
       on,
       "pt",
       std::nullopt},
      {"gift below the threshold",
       {"tiktok", RecordKind::gift, "Ana", "enviou Rosa", 1},
       with([](auto& r) { r.min_gift_diamonds = 5; }),
       on,
       "pt",
       std::nullopt},
      {"gift at the threshold",
       {"tiktok", RecordKind::gift, "Ana", "enviou 5x Rosa", 5},
       with([](auto& r) { r.min_gift_diamonds = 5; }),
       on,
       "pt",
       "Ana enviou 5x Rosa"},
      {"banned word skipped on YouTube",
       {"youtube", RecordKind::comment, "Ana", "Que FEIO"},
       banned({"feio"}, BannedWordsAction::skip),
       on,
       "pt",
       std::nullopt},
      {"banned word bleeped in Italian",
       {"tiktok", RecordKind::comment, "Ana", "che feio"},
       banned({"feio"}, BannedWordsAction::bleep),
       on,
       "it",
       "Ana ha detto: che bip"},
      {"long comment cut",
       {"tiktok", RecordKind::comment, "Ana", "oi " + long_text},
       {},
       on,
       "en",
       "Ana said: oi" + long_text.substr(0, 24 * 8) + " and so on"},
  };
  for (const SpeakCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto speech = speech_for(c.record, c.toggles, c.language, TS, c.rules);
    // Must come before the phrase is compared, since a row that expects silence has no value to
    // dereference.
    ASSERT_EQ(speech.has_value(), c.phrase.has_value());
    if (speech) {
      EXPECT_EQ(speech->phrase, *c.phrase);
    }
  }
}

TEST(SpeakingRulesOverlay, IgnoredUsersAndOtherKindsStayOutAndBannedWordsAreMasked) {
  // The action is remove, yet the overlay is expected to show "tao ***": the word is masked on
  // screen, not cut out as it would be for the voice.
  SpeakingRules rules = banned({"feio"}, BannedWordsAction::remove);
  rules.ignored_users = {"@bot"};
  rules.read_aloud[2] = false;  // reading aloud is no matter of the overlay
  const auto shown = overlay_record({"youtube", RecordKind::comment, "Ana", "tao feio"}, rules);
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->text, "tao ***");
  EXPECT_EQ(shown->author, "Ana");
  // Comments and follows give a record, while gifts and shares give none. The ignored user is
  // matched as for the voice, so "BOT" is caught by the entry "@bot".
  EXPECT_TRUE(overlay_record({"tiktok", RecordKind::follow, "Ana", "comecou a seguir"}, rules));
  EXPECT_FALSE(overlay_record({"tiktok", RecordKind::comment, "BOT", "oi"}, rules));
  EXPECT_FALSE(overlay_record({"tiktok", RecordKind::gift, "Ana", "enviou Rosa"}, rules));
  EXPECT_FALSE(overlay_record({"tiktok", RecordKind::share, "Ana", ""}, rules));
}

// The overlays show a message in the order it was sent, and the banned words are matched on
// exactly that: a reversal can neither draw a banned word nor hide one.
TEST(SpeakingRulesOverlay, BannedWordsAreMatchedOnTheTextAsItIsDrawn) {
  const SpeakingRules rules = banned({"ass"}, BannedWordsAction::remove);
  // The direction marks are gone from all four expected texts, and matching runs on what is left.
  // Matched before that step, "a", mark, "ss" would count as two words and slip through. The
  // letters are not reordered either, so "ssa" stays "ssa" and is no match.
  const std::pair<std::string, std::string> cases[] = {
      {"oi \u202Essa", "oi ssa"},        // would have drawn "ass", unmasked
      {"oi a\u202Dss\u202C", "oi ***"},  // an override inside the word would have hidden it
      {"oi a\u2066s\u2069s", "oi ***"},  // so would an isolate
      {"oi \u202Bass\u202C", "oi ***"},
  };
  for (const auto& [text, shown] : cases) {
    const auto record = overlay_record({"tiktok", RecordKind::comment, "Ana", text}, rules);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->text, shown) << text;
  }
}

}  // namespace
}  // namespace vocarel
