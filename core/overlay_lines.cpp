#include "core/overlay_lines.h"

#include "core/source_slots.h"

namespace vocarel {

std::string format_viewer_count(long long count) {
  // Work on the magnitude as unsigned so the most negative value has a magnitude too.
  const bool negative = count < 0;
  unsigned long long magnitude =
      negative ? 0ULL - static_cast<unsigned long long>(count) : static_cast<unsigned long long>(count);
  const std::string digits = std::to_string(magnitude);

  std::string out;
  if (negative) out += '-';
  const std::size_t lead = digits.size() % 3 == 0 ? 3 : digits.size() % 3;
  out.append(digits, 0, lead);
  for (std::size_t i = lead; i < digits.size(); i += 3) {
    out += '.';
    out.append(digits, i, 3);
  }
  return out;
}

std::string viewer_counts_line(const std::map<std::string, std::optional<long long>>& counts) {
  std::string line;
  for (const SourceSlot& slot : SOURCE_SLOTS) {
    const auto found = counts.find(std::string(slot.key));
    if (found == counts.end() || !found->second) continue;
    if (!line.empty()) line += "  ";
    line.append("[").append(slot.card_title).append("] ");
    line += format_viewer_count(*found->second);
  }
  return line;
}

std::string top_viewers_line(const std::vector<std::string>& names) {
  if (names.empty()) return {};
  std::string line = "Top: ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) line += ", ";
    line += names[i];
  }
  return line;
}

}  // namespace vocarel
