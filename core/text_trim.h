// Trimming of typed or pasted names: handles copied from a web page often carry a no-break
// or ideographic space, which must go like a blank.
#pragma once

#include <string>
#include <string_view>

namespace vocarel {

// text without the white space (ASCII and Unicode White_Space, in UTF-8) around it.
std::string trim_unicode_space(std::string_view text);

}  // namespace vocarel
