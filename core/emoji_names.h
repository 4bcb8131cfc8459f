// The spoken names of the emoji chat uses most, in the six interface languages. Each entry
// is keyed by the emoji's first code point, so a skin tone or a variation selector after
// it does not change the name.
#pragma once

#include <string_view>

namespace vocarel {

// The emoji's name in language (the language codes of LANGUAGES; another code reads as
// English), or an empty view for a code point the table does not name.
std::string_view emoji_name(char32_t code_point, std::string_view language);

}  // namespace vocarel
