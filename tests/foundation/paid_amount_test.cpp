// Prices as YouTube's chat writes them in various currencies and languages, read as a
// currency code and a number; a sign that names several currencies names none.
#include "core/paid_amount.h"

#include <gtest/gtest.h>

namespace vocarel {
namespace {

TEST(PaidAmount, SignsAndNumberFormsOfManyCurrencies) {
  struct Case {
    const char* displayed;
    const char* currency;
    double value;
  };
  for (const Case& c : std::vector<Case>{
           {"$5.00", "USD", 5},
           {"US$5.00", "USD", 5},
           {"CA$1,234.56", "CAD", 1234.56},
           {"A$10.00", "AUD", 10},
           {"R$\u00A010,50", "BRL", 10.5},
           {"R$ 1.000,00", "BRL", 1000},
           {"\u20AC2,00", "EUR", 2},
           {"2,00\u00A0\u20AC", "EUR", 2},  // sign after, as French and German write it
           {"\u00A31.99", "GBP", 1.99},
           {"\uFFE51,000", "JPY", 1000},  // fullwidth yen sign, grouped, no decimals
           {"\u00A5500", "JPY", 500},
           {"\u20A95,000", "KRW", 5000},
           {"\u20B9199.00", "INR", 199},
           {"1\u202F000,00\u00A0z\u0142", "PLN", 1000},
           {"CHF 5.00", "CHF", 5},
           {"1.000,00\u00A0ARS", "ARS", 1000},
           {"CHF 1'000.00", "CHF", 1000},
           {"50,00\u00A0kr", "", 50},  // Swedish, Norwegian or Danish: not one currency
           {"5.00", "", 5},
           {"?? 7", "", 7},
       }) {
    SCOPED_TRACE(c.displayed);
    const auto amount = parse_paid_amount(c.displayed);
    ASSERT_TRUE(amount);
    EXPECT_EQ(amount->currency, c.currency);
    EXPECT_DOUBLE_EQ(amount->value, c.value);
  }
}

TEST(PaidAmount, ATextWithoutANumberIsNoPrice) {
  for (const char* displayed : {"", "R$", "gratis", "\u20AC"}) {
    SCOPED_TRACE(displayed);
    EXPECT_FALSE(parse_paid_amount(displayed));
  }
}

}  // namespace
}  // namespace vocarel
