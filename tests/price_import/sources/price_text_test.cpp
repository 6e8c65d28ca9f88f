// A price typed as text reads as the number a person reads in it, with the
// decimal separator the file uses.
#include "price_import/sources/price_text.h"

#include <gtest/gtest.h>

namespace {

using price_list::PriceValue;
using price_list::ReadPriceText;

TEST(PriceText, ReadsAsAPersonReadsItInTheSuppliersLanguage) {
  const struct {
    const char* text;
    char decimal;       // given; 0 to tell from the text
    const char* plain;  // nullptr: no number so written
    char tells;
  } cases[] = {
      // The text tells its separator.
      {"12,50", 0, "12.50", ','},
      {"1.231,92", 0, "1231.92", ','},
      {"1 231,92", 0, "1231.92", ','},
      {"1\u202f231,92", 0, "1231.92", ','},  // French: a narrow no-break space
      {"12.50", 0, "12.50", '.'},
      {"1,231.92", 0, "1231.92", '.'},
      {"1'231.92", 0, "1231.92", '.'},   // Swiss
      {"1.234.567", 0, "1234567", ','},  // '.' twice groups: the decimal is ','
      {"0,5", 0, "0.5", ','},
      {"12,5000", 0, "12.5000", ','},
      // Signs and currencies around it.
      {"-3,5", 0, "-3.5", ','},
      {"1.234,50 €", 0, "1234.50", ','},
      {"€ -12,50", 0, "-12.50", ','},
      {"$1,231.92", 0, "1231.92", '.'},
      {"12.50 EUR", 0, "12.50", '.'},
      {" 7 ", 0, "7", 0},
      // Either way: without a separator given, read with a decimal point.
      {"1.234", 0, "1.234", 0},
      {"1,234", 0, "1234", 0},
      {"1.234", ',', "1234", 0},
      {"1,234", ',', "1.234", 0},
      {"12", ',', "12", 0},
      // Not a number so written: kept as text by the caller.
      {"12.50", ',', nullptr, '.'},
      {"1,231.92", ',', nullptr, '.'},
      {"on request", 0, nullptr, 0},
      {"1.23.4", 0, nullptr, 0},
      {"12,50,3", 0, nullptr, 0},
      {"1 23,50", 0, nullptr, 0},
      {"", 0, nullptr, 0},
      {"-", 0, nullptr, 0},
      {"(12.50)", 0, nullptr, 0},
  };
  for (const auto& c : cases) {
    const auto read = ReadPriceText(c.text, c.decimal);
    if (c.plain == nullptr) {
      EXPECT_FALSE(read) << "'" << c.text << "' read as " << read->plain;
      continue;
    }
    ASSERT_TRUE(read) << c.text;
    EXPECT_EQ(read->plain, c.plain) << c.text;
    EXPECT_EQ(read->tells, c.tells) << c.text;
  }
}

// Prices stored by earlier imports with decimal commas compare as numbers.
TEST(PriceText, StoredPricesCompareAsNumbers) {
  EXPECT_EQ(PriceValue("1.231,92"), PriceValue("1231.92"));
  EXPECT_EQ(PriceValue("12,50"), 12.5);
  EXPECT_EQ(PriceValue("123192,00"), 123192.0);
  EXPECT_FALSE(PriceValue("call us"));
}

}  // namespace
