/*
 * Strips white space from both ends by measuring one character at a time, front first, then back;
 * an all-space text is used up by the first loop and gives an empty string.
 */
#include "core/text_trim.h"

namespace vocarel {

namespace {

// Length of the white-space character at the start of s (0 when there is none).
std::size_t leading_space_length(std::string_view s) {
  static constexpr std::string_view SPACES[] = {
      "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81",
      "\xE2\x80\x82", "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86",
      "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8",
      "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80"};
  if (s.empty()) return 0;
  const auto c = static_cast<unsigned char>(s[0]);
  if (c == ' ' || (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x1F)) return 1;
  for (std::string_view space : SPACES) {
    if (s.substr(0, space.size()) == space) return space.size();
  }
  return 0;
}

std::size_t trailing_space_length(std::string_view s) {
  // Tries suffixes of one to three bytes, the longest a listed space takes. The space must fill
  // the whole suffix: for "a\xC2\xA0" length 1 fails and 2 matches, while " ab" measures 1, not 3,
  // and stays.
  for (std::size_t len = 1; len <= 3 && len <= s.size(); ++len) {
    if (leading_space_length(s.substr(s.size() - len)) == len) return len;
  }
  return 0;
}

}  // namespace

std::string trim_unicode_space(std::string_view text) {
  while (std::size_t n = leading_space_length(text)) text.remove_prefix(n);
  while (std::size_t n = trailing_space_length(text)) text.remove_suffix(n);
  return std::string(text);
}

}  // namespace vocarel
