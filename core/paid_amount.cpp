#include "core/paid_amount.h"

#include <array>
#include <cctype>
#include <utility>

namespace vocarel {

namespace {

// The signs YouTube's chat writes before or after a price, longest first where one ends
// another ("CA$" before "$").
constexpr std::array<std::pair<std::string_view, std::string_view>, 32> SIGNS{{
    {"US$", "USD"}, {"CA$", "CAD"}, {"MX$", "MXN"}, {"NZ$", "NZD"}, {"HK$", "HKD"}, {"NT$", "TWD"},
    {"A$", "AUD"},  {"R$", "BRL"},  {"S$", "SGD"},  {"$", "USD"},   {"€", "EUR"},   {"£", "GBP"},
    {"CN¥", "CNY"}, {"￥", "JPY"},  {"¥", "JPY"},   {"₹", "INR"},   {"₩", "KRW"},   {"₱", "PHP"},
    {"₪", "ILS"},   {"₫", "VND"},   {"฿", "THB"},   {"₺", "TRY"},   {"₴", "UAH"},   {"₽", "RUB"},
    {"zł", "PLN"},  {"Kč", "CZK"},  {"Ft", "HUF"},  {"kr", ""},     {"лв", "BGN"},  {"lei", "RON"},
    {"₦", "NGN"},   {"₡", "CRC"},
}};

bool is_upper_ascii(char c) { return c >= 'A' && c <= 'Z'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The text around the number, blanks (also no-break and narrow no-break spaces) left out.
std::string sign_of(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ' ' || c == '\t') continue;
    if (text.substr(i).starts_with("\u00A0") || text.substr(i).starts_with("\u202F")) {
      i += text.substr(i).starts_with("\u00A0") ? 1 : 2;
      continue;
    }
    out += c;
  }
  return out;
}

std::string currency_of(std::string_view sign) {
  // A three-letter code is written as it is ("CHF 5.00", "1.000,00 ARS").
  if (sign.size() == 3 && is_upper_ascii(sign[0]) && is_upper_ascii(sign[1]) && is_upper_ascii(sign[2]))
    return std::string(sign);
  for (const auto& [written, code] : SIGNS)
    if (sign == written) return std::string(code);
  return {};
}

// The number of a run of digits and separators: the last "." or "," followed by one or two
// digits at the end is the decimal mark, every other separator groups thousands.
double number_of(std::string_view run) {
  std::size_t decimal = std::string_view::npos;
  const std::size_t last = run.find_last_of(".,");
  if (last != std::string_view::npos) {
    const std::size_t digits_after = run.size() - last - 1;
    if (digits_after >= 1 && digits_after <= 2) decimal = last;
  }
  double whole = 0;
  double fraction = 0;
  double scale = 1;
  for (std::size_t i = 0; i < run.size(); ++i) {
    if (!is_digit(run[i])) continue;
    const int digit = run[i] - '0';
    if (decimal != std::string_view::npos && i > decimal) {
      scale /= 10;
      fraction += digit * scale;
    } else {
      whole = whole * 10 + digit;
    }
  }
  return whole + fraction;
}

}  // namespace

std::optional<PaidAmount> parse_paid_amount(std::string_view displayed) {
  const std::size_t begin = displayed.find_first_of("0123456789");
  if (begin == std::string_view::npos) return std::nullopt;
  // The number runs on through digits, separators and the blanks some languages group with
  // ("1 000,00", "1'000.00"); blanks at its end belong to the sign after it.
  std::size_t end = begin;
  for (std::size_t i = begin; i < displayed.size();) {
    const char c = displayed[i];
    if (is_digit(c)) {
      end = ++i;
    } else if (c == '.' || c == ',' || c == '\'' || c == ' ') {
      ++i;
    } else if (displayed.substr(i).starts_with("\u00A0")) {
      i += 2;
    } else if (displayed.substr(i).starts_with("\u202F")) {
      i += 3;
    } else {
      break;
    }
  }
  PaidAmount amount;
  amount.value = number_of(displayed.substr(begin, end - begin));
  const std::string sign = sign_of(displayed.substr(0, begin)) + sign_of(displayed.substr(end));
  amount.currency = currency_of(sign);
  return amount;
}

}  // namespace vocarel
