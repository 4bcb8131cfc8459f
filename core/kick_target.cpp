/*
 * Turns typed or pasted text into a channel slug or a chat room id, or into nothing when it is
 * neither. Both readers trim first and then check every remaining character.
 */
#include "core/kick_target.h"

#include "base/net/url.h"
#include "core/text_trim.h"

namespace vocarel {
namespace {

bool is_slug_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// The prefix must be given in lower case, as only the text is lowered. On failure the text is
// untouched, so callers can try one prefix after another.
bool remove_prefix_ignoring_case(std::string_view& text, std::string_view prefix) {
  if (text.size() < prefix.size() || ascii_lower(text.substr(0, prefix.size())) != prefix) return false;
  text.remove_prefix(prefix.size());
  return true;
}

constexpr std::size_t MAX_SLUG_CHARS = 64;
constexpr std::size_t MAX_ROOM_DIGITS = 18;  // within a signed 64-bit number

}  // namespace

std::optional<std::string> kick_slug_from_input(std::string_view text) {
  const std::string trimmed = trim_unicode_space(text);
  std::string_view rest = trimmed;
  const bool address =
      remove_prefix_ignoring_case(rest, "https://") || remove_prefix_ignoring_case(rest, "http://");
  bool site = false;
  for (const std::string_view host : {"www.kick.com/", "m.kick.com/", "kick.com/"})
    if (remove_prefix_ignoring_case(rest, host)) {
      site = true;
      break;
    }
  if (address && !site) return std::nullopt;  // another site's address
  if (site) {
    rest = rest.substr(0, rest.find_first_of("/?#"));
  } else if (!rest.empty() && rest.front() == '@') {
    rest.remove_prefix(1);
  }
  const std::string slug = ascii_lower(rest);
  if (slug.empty() || slug.size() > MAX_SLUG_CHARS) return std::nullopt;
  for (const char c : slug)
    if (!is_slug_character(c)) return std::nullopt;
  return slug;
}

std::optional<long long> kick_chatroom_id_from_input(std::string_view text) {
  const std::string trimmed = trim_unicode_space(text);
  if (trimmed.empty() || trimmed.size() > MAX_ROOM_DIGITS) return std::nullopt;
  long long id = 0;
  for (const char c : trimmed) {
    if (c < '0' || c > '9') return std::nullopt;
    id = id * 10 + (c - '0');
  }
  // "000" comes to 0, which the Kick source reserves for a room still to be looked up.
  if (id <= 0) return std::nullopt;
  return id;
}

}  // namespace vocarel
