// How the sliders' values read beside them, in the interface language.
#pragma once

#include <string>

namespace vocarel {

// 0.85 reads "85%" ("85 %" in the languages that space it).
std::string percent_text(double fraction);

// 175.6 reads "175 ppm" in Portuguese, "175 wpm" in English: the rate the voice gets.
std::string rate_text(double words_per_minute);

}  // namespace vocarel
