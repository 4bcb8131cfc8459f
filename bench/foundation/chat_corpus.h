// A corpus of typical live-chat lines (Brazilian Portuguese with slang, laughter, emoji
// and accents, some English and Spanish) for timing the speech normalization.
#pragma once

#include <string>
#include <vector>

namespace vocarel::bench {

std::vector<std::string> chat_corpus();

}  // namespace vocarel::bench
