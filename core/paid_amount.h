// A price as YouTube's chat displays it ("R$ 10,00", "￥1,000", "CA$5.00", "1.000,00 ARS")
// read as a currency code and a number, so a threshold in the streamer's own currency can
// be applied to it. The displayed form itself is what is shown and spoken.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vocarel {

struct PaidAmount {
  std::string currency;  // ISO 4217 ("BRL"), or "" when the sign names no one currency surely
  double value = 0;
};

// Nothing when the text holds no number. A sign shared by several currencies ("kr") gives
// currency "" with the number; "$" alone is read as US dollars, as YouTube writes every other
// dollar with its country ("CA$", "A$", "MX$").
std::optional<PaidAmount> parse_paid_amount(std::string_view displayed);

}  // namespace vocarel
