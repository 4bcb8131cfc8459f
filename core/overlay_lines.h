// The overlay's two information lines (viewer counts and top viewers), built as plain text
// so the formatting rules can be checked without any window.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vocarel {

// Decimal digits grouped by threes from the right with "." between groups: 1500 -> "1.500",
// -25000 -> "-25.000".
std::string format_viewer_count(long long count);

// "[" card title "] n" of each slot, in the slots' order, each only when the platform's
// count is present, joined by two spaces; empty when no count is present.
std::string viewer_counts_line(const std::map<std::string, std::optional<long long>>& counts);

// "Top: " followed by the names joined with ", ", or empty for no names.
std::string top_viewers_line(const std::vector<std::string>& names);

}  // namespace vocarel
