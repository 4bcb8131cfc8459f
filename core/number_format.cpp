#include "core/number_format.h"

#include "core/i18n.h"

namespace vocarel {

namespace {

struct Grouping {
  std::string_view separator;
  std::size_t shortest_grouped;  // the fewest digits that are split into groups at all
};

Grouping grouping_for(std::string_view language) {
  if (language == "en") return {",", 4};
  if (language == "fr") return {"\u202f", 4};
  // Spanish leaves four-digit numbers whole (the Real Academia's rule, and Unicode's data).
  if (language == "es") return {".", 5};
  return {".", 4};
}

}  // namespace

std::string format_count(long long count, std::string_view language) {
  // Work on the magnitude as unsigned so the most negative value has a magnitude too.
  const bool negative = count < 0;
  const unsigned long long magnitude =
      negative ? 0ULL - static_cast<unsigned long long>(count) : static_cast<unsigned long long>(count);
  const std::string digits = std::to_string(magnitude);
  const Grouping grouping = grouping_for(language);

  std::string out;
  if (negative) out += '-';
  if (digits.size() < grouping.shortest_grouped) return out + digits;
  const std::size_t lead = digits.size() % 3 == 0 ? 3 : digits.size() % 3;
  out.append(digits, 0, lead);
  for (std::size_t i = lead; i < digits.size(); i += 3) {
    out += grouping.separator;
    out.append(digits, i, 3);
  }
  return out;
}

std::string format_count(long long count) { return format_count(count, get_language()); }

}  // namespace vocarel
