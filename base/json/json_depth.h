// A guard for JSON from outside (pages, service answers, a hand-edited settings file):
// nlohmann parses any depth, but copying or dumping a value recurses once per level, so a
// few hundred thousand nested brackets would overflow the stack later on.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string_view>

namespace vocarel {

// Deep enough for every real page and answer we read; shallow enough for a 1 MB stack.
inline constexpr std::size_t MAX_JSON_DEPTH = 512;

// True when no object or array in text nests deeper than max_depth (brackets inside
// strings do not count). A single pass; it does not validate the JSON otherwise.
inline bool json_depth_within(std::string_view text, std::size_t max_depth = MAX_JSON_DEPTH) {
  std::size_t depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') {
        ++i;  // the escaped character cannot end the string
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '{' || c == '[') {
      if (++depth > max_depth) return false;
    } else if ((c == '}' || c == ']') && depth > 0) {
      --depth;
    }
  }
  return true;
}

// Parses text without exceptions; a discarded value when it is not JSON or nests too deep.
template <class Json = nlohmann::json>
Json parse_json_bounded(std::string_view text) {
  if (!json_depth_within(text)) return Json(Json::value_t::discarded);
  return Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
}

}  // namespace vocarel
