#include "core/twitch_target.h"

#include "core/text_trim.h"

namespace vocarel {
namespace {

bool is_login_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool remove_prefix_ignoring_case(std::string_view& text, std::string_view prefix) {
  if (text.size() < prefix.size() || lower(text.substr(0, prefix.size())) != prefix) return false;
  text.remove_prefix(prefix.size());
  return true;
}

}  // namespace

std::optional<std::string> twitch_channel_from_input(std::string_view text) {
  const std::string trimmed = trim_unicode_space(text);
  std::string_view rest = trimmed;
  const bool address =
      remove_prefix_ignoring_case(rest, "https://") || remove_prefix_ignoring_case(rest, "http://");
  bool site = false;
  for (const std::string_view host : {"www.twitch.tv/", "m.twitch.tv/", "twitch.tv/"})
    if (remove_prefix_ignoring_case(rest, host)) {
      site = true;
      break;
    }
  if (address && !site) return std::nullopt;  // another site's address
  if (site) {
    rest = rest.substr(0, rest.find_first_of("/?#"));
  } else if (!rest.empty() && (rest.front() == '#' || rest.front() == '@')) {
    rest.remove_prefix(1);
  }
  if (rest.size() < 4 || rest.size() > 25) return std::nullopt;
  for (const char c : rest)
    if (!is_login_character(c)) return std::nullopt;
  return lower(rest);
}

}  // namespace vocarel
