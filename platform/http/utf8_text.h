// Turns received bytes into valid UTF-8 text: web pages lose the bytes that are not part of
// a well-formed sequence, texts of chat records get U+FFFD in their place.
#pragma once

#include <string>
#include <string_view>

namespace vocarel {

// Every byte that is not part of a well-formed sequence dropped (no replacement characters).
std::string drop_invalid_utf8(std::string_view bytes);

// Every ill-formed part replaced by U+FFFD, one for each maximal part that could have begun
// a sequence (the Unicode Standard's recommended practice), so a reader sees where a
// name or a message was damaged instead of losing it.
std::string replace_invalid_utf8(std::string_view bytes);

}  // namespace vocarel
