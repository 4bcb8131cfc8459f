// Whole numbers (viewer counts, gift repeats) written the way a reader of each interface
// language expects to see them.
#pragma once

#include <string>
#include <string_view>

namespace vocarel {

// count in decimal digits grouped by threes with the language's separator: "," in English;
// "." in Portuguese, German and Italian; "." in Spanish too, but only from five digits on
// (1500, 25.000); a narrow no-break space in French. A language code that is not one of the
// interface's is written as Portuguese, the default language. A negative count keeps its
// minus sign in front.
std::string format_count(long long count, std::string_view language);

// format_count in the current interface language.
std::string format_count(long long count);

}  // namespace vocarel
