// Cuts one JSON object out of a web page: the page embeds its data as script
// assignments ("var ytInitialData = {...};"), and titles may contain "};", so the end is
// found by following braces and strings rather than by a pattern.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

namespace vocarel {

// The text of the balanced {...} that starts at text[open], or absent when text[open]
// is not "{" or the object never closes.
std::optional<std::string_view> balanced_json_object(std::string_view text, size_t open);

// The first JSON object after the first occurrence of marker, parsed; absent when the
// marker is missing or what follows it is not a JSON object.
std::optional<nlohmann::json> json_object_after(std::string_view text, std::string_view marker);

}  // namespace vocarel
