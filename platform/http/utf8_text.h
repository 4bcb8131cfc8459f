// Turns received bytes into valid UTF-8 text by dropping every byte that is not part of
// a well-formed sequence (no replacement characters are inserted).
#pragma once

#include <string>
#include <string_view>

namespace vocarel {

std::string drop_invalid_utf8(std::string_view bytes);

}  // namespace vocarel
