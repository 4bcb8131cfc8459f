// What a TikTok card's text names: one account's unique name. Streamers type "@name" or
// "name" as often as they paste the profile or live link their browser shows; all of them
// end here as the bare name the client asks for, and anything else is refused with a
// reason the card can show.
#pragma once

#include <string>
#include <string_view>
#include <variant>

namespace vocarel {

// TikTok's rule for unique names: at most 24 characters, ASCII letters, digits, "_" and ".".
// New names need two characters, but a shorter old one is let through: a name that does
// not exist is told by the source, while a refused real one could not be read at all.
inline constexpr std::size_t TIKTOK_NAME_MIN_CHARS = 1;
inline constexpr std::size_t TIKTOK_NAME_MAX_CHARS = 24;

enum class TikTokInputProblem {
  empty,        // nothing but blanks and "@"
  not_a_name,   // a character TikTok names never hold, or the wrong length
  other_site,   // an address of another site
  not_profile,  // a TikTok address that names no account (a short link, a search, the home page)
};

// The account's unique name in lower case, or why the text names none.
using TikTokInput = std::variant<std::string, TikTokInputProblem>;

// Reads a typed or pasted text, after trimming the blanks around it: "@name", "@@name",
// "name", and links of the forms tiktok.com/@name, www./m. in front, "/live", "/video/…"
// or any further path after the name, a query string and a fragment; the scheme is
// optional. A name that a link carries percent-encoded is decoded before it is checked.
TikTokInput tiktok_input(std::string_view typed);

// The string key of the card's message for a problem.
std::string_view tiktok_input_problem_key(TikTokInputProblem problem);

}  // namespace vocarel
