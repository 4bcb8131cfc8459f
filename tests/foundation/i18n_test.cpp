/*
 * Checks the table of translated texts against its Portuguese column, then the language switch,
 * the filling of named placeholders and the way counts are written. The table tests walk STRINGS
 * and LANGUAGES side by side, while the others go through set_language and read the result back
 * with t or format_count. The current language is shared state that outlives a single test, so
 * tests that change it have to put Portuguese back.
 */
#include "core/i18n.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <vector>

#include "core/number_format.h"

namespace vocarel {
namespace {

// Every test starts and ends in the default language.
class I18n : public ::testing::Test {
 protected:
  // Set at both ends: here against a language left by a test outside the fixture, in TearDown for
  // tests that read the current language without the fixture.
  void SetUp() override { set_language("pt"); }
  void TearDown() override { set_language("pt"); }
};

// The placeholder names of a text in order; a brace outside a "{name}" shows up as "?".
std::vector<std::string> placeholders(std::string_view text) {
  // Scans left to right and jumps over each closed pair, so "{author} disse: {text}" gives author,
  // text. Doubled braces get no special treatment: "{{a}}" gives "{a" and "?", which the table
  // test then refuses as unknown names.
  std::vector<std::string> names;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Only a stray brace gets here, because the one that closes a name is skipped by the jump at
    // the end of the loop.
    if (text[i] == '}') names.push_back("?");
    if (text[i] != '{') continue;
    std::size_t close = text.find('}', i);
    // With no closing brace in the rest of the text, no later name can be complete either, so the
    // scan stops.
    if (close == std::string_view::npos) {
      names.push_back("?");
      break;
    }
    // For "{text}" at position 0 the closing brace is at 5, and 5 - 0 - 1 = 4 characters are the
    // name.
    names.emplace_back(text.substr(i + 1, close - i - 1));
    // The loop's own increment then steps past the closing brace; without this line it would be
    // counted as a stray one.
    i = close;
  }
  return names;
}

TEST_F(I18n, TableHasSixNonEmptyTextsPerRowWithThePortuguesePlaceholders) {
  std::set<std::string_view> keys;
  for (const StringRow& row : STRINGS) {
    SCOPED_TRACE(std::string(row.key));
    EXPECT_TRUE(keys.insert(row.key).second) << "duplicate key";
    // Column 0 is the reference because LANGUAGES starts with "pt", which
    // DisplayNamesMapBackToCodes checks.
    auto expected = placeholders(row.texts[0]);
    // The fields callers pass; a misspelt name would leave the text unfilled on screen.
    const std::set<std::string_view> known = {"author", "text",   "platform", "keys",  "gift",
                                              "count",  "status", "amount",   "words", "currency"};
    for (std::string_view name : expected) EXPECT_TRUE(known.contains(name)) << name;
    // The same index picks the language and its text, so the columns of a row must keep the order
    // of LANGUAGES.
    for (std::size_t i = 0; i < LANGUAGES.size(); ++i) {
      SCOPED_TRACE(std::string(LANGUAGES[i].code));
      EXPECT_FALSE(row.texts[i].empty());
      // Compares vectors, not sets: a translation has to name the same placeholders in the same
      // order and equally often.
      EXPECT_EQ(placeholders(row.texts[i]), expected) << row.texts[i];
    }
  }
  EXPECT_EQ(keys.size(), STRING_COUNT);  // every key distinct
}

TEST_F(I18n, GreetingDescriptionQuotesEachLanguagesGreeting) {
  for (const Language& language : LANGUAGES) {
    set_language(language.code);
    std::string quoted = "\"" + t("voice_greet_reply") + "\"";
    std::string description = t("voice_cmd_greet_desc");
    // Must stop the test here: with a description shorter than the quote, the unsigned subtraction
    // below would wrap and substr would throw.
    ASSERT_GE(description.size(), quoted.size());
    EXPECT_EQ(description.substr(description.size() - quoted.size()), quoted) << language.code;
  }
}

TEST_F(I18n, LanguageSwitchAcceptsOnlyTheSixCodes) {
  EXPECT_EQ(get_language(), "pt");
  EXPECT_EQ(t("status_erro"), "Erro");
  set_language("de");
  EXPECT_EQ(get_language(), "de");
  EXPECT_EQ(t("status_erro"), "Fehler");
  // Runs in German on purpose: a refused code that fell back to Portuguese would go unnoticed if
  // Portuguese were current. Codes match exactly, so case, a region suffix and a leading space all
  // count.
  for (const char* code : {"pt-BR", "DE", "PT", "", " pt", "xx"}) {
    set_language(code);
    EXPECT_EQ(get_language(), "de") << code;
  }
  EXPECT_EQ(t("status_erro"), "Fehler");
  for (const Language& language : LANGUAGES) {
    set_language(language.code);
    EXPECT_EQ(get_language(), language.code);
    // Index 4 ties this check to the position of status_parado in the table; a row inserted before
    // it moves the index.
    EXPECT_EQ(t("status_parado"), STRINGS[4].text(language.code));
  }
}

TEST_F(I18n, FillsPlaceholdersOnlyWhenEveryOneCanBeFilled) {
  struct Case {
    const char* name;
    std::string key;
    Fields fields;
    std::string expected;
  };
  // Filling is all or nothing: with only the author given, the template comes back whole, not as
  // "Ana disse: {text}". An empty value still counts as given, and an unknown key is returned as
  // its own text.
  const Case cases[] = {
      {"unknown key", "no_such_key", {}, "no_such_key"},
      {"unknown key with fields", "no_such_key", {{"author", "Ana"}}, "no_such_key"},
      {"all fields", "speak_comment", {{"author", "Ana"}, {"text", "oi"}}, "Ana disse: oi"},
      {"unused field ignored",
       "speak_follow",
       {{"author", "Ana"}, {"text", "x"}},
       "Ana se inscreveu, muito obrigado! Aproveita e ja da uma curtida tambem!"},
      {"one field missing", "speak_comment", {{"author", "Ana"}}, "{author} disse: {text}"},
      {"no fields", "live_dropped", {}, "Atencao! A live do {platform} caiu ou terminou!"},
      {"value is not rescanned",
       "speak_comment",
       {{"author", "{text}"}, {"text", "{platform}"}},
       "{text} disse: {platform}"},
      {"text without placeholders",
       "subtitle",
       {{"author", "Ana"}},
       "Le e fala o chat das suas lives em tempo real"},
      {"platform",
       "live_dropped",
       {{"platform", "TikTok 1"}},
       "Atencao! A live do TikTok 1 caiu ou terminou!"},
      {"empty values", "speak_gift", {{"author", ""}, {"text", ""}}, " "},
  };
  for (const Case& c : cases) EXPECT_EQ(t(c.key, c.fields), c.expected) << c.name;
}

TEST_F(I18n, PlaceholdersWithoutANameLeaveTheTemplateWhole) {
  // The fields named "0" and "" are there so that "{}" and "{0}" stay unfilled because of their
  // form, not for want of a value. One such placeholder also keeps the valid {author} beside it
  // from being filled, whereas doubled braces are accepted and print as single ones.
  const Fields fields = {{"author", "Ana"}, {"0", "zero"}, {"", "empty"}};
  const std::pair<const char*, const char*> cases[] = {
      {"{author} {}", "{author} {}"},
      {"{author} {0}", "{author} {0}"},
      {"{author} {0x}", "{author} {0x}"},
      {"{author} {author:>9}", "{author} {author:>9}"},
      {"{author", "{author"},
      {"author}", "author}"},
      {"{{author}} {author}", "{author} Ana"},
      {"{author}{author}", "AnaAna"},
      {"", ""},
  };
  for (const auto& [pattern, expected] : cases)
    EXPECT_EQ(fill_placeholders(pattern, fields), expected) << pattern;
}

TEST_F(I18n, DisplayNamesMapBackToCodes) {
  for (const Language& language : LANGUAGES) EXPECT_EQ(language_code_for_name(language.name), language.code);
  EXPECT_EQ(language_code_for_name("Português"), std::nullopt);
  EXPECT_EQ(language_code_for_name("pt"), std::nullopt);
  EXPECT_EQ(LANGUAGES.front().code, "pt");
}

// ---- counts as each language writes them ------------------------------------------------

TEST(FormatCount, GroupsThousandsAsEachLanguageWritesThem) {
  struct Case {
    const char* language;
    long long count;
    const char* written;
  };
  // The minus sign is not a digit for the Spanish rule: -1500 has four digits and stays ungrouped.
  // The smallest long long has no positive counterpart in its type, so negating it before writing
  // the digits would overflow.
  const Case cases[] = {
      {"pt", 5516, "5.516"},
      {"pt", 999, "999"},
      {"pt", 1234567, "1.234.567"},
      {"en", 5516, "5,516"},
      {"en", -25000, "-25,000"},
      {"en", 0, "0"},
      {"de", 5516, "5.516"},
      {"it", 1500, "1.500"},
      {"fr", 5516, "5\u202f516"},
      {"fr", 1234567, "1\u202f234\u202f567"},
      {"es", 5516, "5516"},  // Spanish groups only from five digits on
      {"es", 25000, "25.000"},
      {"es", -1500, "-1500"},
      {"xx", 5516, "5.516"},  // an unknown code is written as the default language
      {"en", std::numeric_limits<long long>::min(), "-9,223,372,036,854,775,808"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(format_count(c.count, c.language), c.written) << c.language << " " << c.count;
}

TEST(FormatCount, FollowsTheCurrentLanguage) {
  set_language("en");
  EXPECT_EQ(format_count(5516), "5,516");
  // No fixture restores the language here, so this switch is the clean-up as well as the second
  // half of the check.
  set_language("pt");
  EXPECT_EQ(format_count(5516), "5.516");
}

}  // namespace
}  // namespace vocarel
