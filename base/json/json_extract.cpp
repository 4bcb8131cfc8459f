/*
 * Finds the marker, skips blanks and equals signs, and cuts the bracketed text out before the
 * depth-bounded parser sees it, so script code after the object never causes a parse failure.
 */
#include "base/json/json_extract.h"

#include "base/json/json_depth.h"

namespace vocarel {

std::optional<std::string_view> balanced_json_object(std::string_view text, size_t open) {
  if (open >= text.size() || text[open] != '{') return std::nullopt;
  size_t depth = 0;
  bool in_string = false;
  for (size_t i = open; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\')
        ++i;  // the escaped character cannot end the string
      else if (c == '"')
        in_string = false;
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '{' || c == '[') {
      ++depth;
    } else if (c == '}' || c == ']') {
      // The opening brace makes the depth 1 first, so this never wraps below zero. Both bracket
      // kinds share one count: a mismatched {] is cut out here and refused later by the parser.
      if (--depth == 0) return text.substr(open, i - open + 1);
    }
  }
  return std::nullopt;
}

std::optional<nlohmann::json> json_object_after(std::string_view text, std::string_view marker) {
  const size_t at = text.find(marker);
  if (at == std::string_view::npos) return std::nullopt;
  const size_t open = text.find_first_not_of(" \t\r\n=", at + marker.size());
  auto object = balanced_json_object(text, open == std::string_view::npos ? text.size() : open);
  if (!object) return std::nullopt;
  auto parsed = parse_json_bounded<nlohmann::json>(*object);
  if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
  return parsed;
}

}  // namespace vocarel
