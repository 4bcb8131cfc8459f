// The interface's string table in six languages, the one process-wide current language
// (read safely from any thread) and the lookup t() that fills a text's placeholders.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace vocarel {

struct Language {
  std::string_view code;
  std::string_view name;  // as the language menu shows it, without accents
};

// In the order of the language menu; the first one is the default.
inline constexpr std::array<Language, 6> LANGUAGES{{
    {"pt", "Portugues"},
    {"en", "English"},
    {"es", "Espanol"},
    {"fr", "Francais"},
    {"de", "Deutsch"},
    {"it", "Italiano"},
}};

struct StringRow {
  std::string_view key;
  std::array<std::string_view, LANGUAGES.size()> texts;  // in the order of LANGUAGES

  // The text for a language code, or an empty view for a code that is not in LANGUAGES.
  std::string_view text(std::string_view code) const;
};

inline constexpr std::size_t STRING_COUNT = 333;
extern const std::array<StringRow, STRING_COUNT> STRINGS;

using Fields = std::map<std::string, std::string>;

// Makes code the current language when it is one of LANGUAGES' codes (exactly, case
// included); anything else leaves the current language as it was.
void set_language(std::string_view code);

// The current language code; "pt" until set_language picks another.
std::string get_language();

// The text of key in the current language (falling back to English, then Portuguese),
// with every placeholder replaced by the field of that name. An unknown key comes back
// as the key itself. Without fields the text comes back as it stands. When the text names
// a field that fields lacks, or holds a placeholder without a name ("{}") or with a number
// ("{0}"), it comes back unfilled and whole. Field values are inserted as they are, never
// searched for placeholders themselves.
std::string t(std::string_view key, const Fields& fields = {});

// t in the given language rather than the current one; a code that is not one of
// LANGUAGES' falls back as a missing text does.
std::string t_in(std::string_view language, std::string_view key, const Fields& fields = {});

// The placeholder filling of t: pattern with every "{name}" replaced by fields' value for
// that name ("{{" and "}}" stand for single braces), or pattern unchanged when a name is
// missing from fields or a placeholder has no name or a number in place of one.
std::string fill_placeholders(std::string_view pattern, const Fields& fields);

// The code of a language from its display name ("Deutsch" gives "de"), or nothing.
std::optional<std::string_view> language_code_for_name(std::string_view name);

}  // namespace vocarel
