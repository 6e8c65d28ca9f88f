// A number cell becomes the text its format shows; checked against what
// spreadsheet programs show for the same value and format.
#include "price_import/sources/spreadsheet/cell_text.h"

#include <gtest/gtest.h>

namespace {

using price_list::BuiltinFormat;
using price_list::NumberText;
using price_list::ParseFormatCode;

TEST(CellText, ANumberReadsAsItsFormatShowsIt) {
  const struct {
    double value;
    const char* code;
    const char* shown;
  } cases[] = {
      {3.5, "0.00", "3.50"},
      {3.5, "General", "3.5"},
      {12345, "General", "12345"},
      {12345, "#,##0.00", "12345.00"},  // digits only: no thousands separator
      {1234.5, "\"$\"#,##0.00;[Red]-\"$\"#,##0.00", "1234.50"},
      {-2.5, "0.00;(0.00)", "-2.50"},  // the sign, not the negative section's brackets
      {2.675, "0.00", "2.68"},         // rounded from 15 digits, half away from zero
      {1.005, "0.00", "1.01"},         // (printf would give 1.00)
      {-2.5, "0", "-3"},
      {0.004, "0.00", "0.00"},
      {-0.004, "0.00", "0.00"},  // no minus on a zero
      {99.999, "0.00", "100.00"},
      {3, "0.0#", "3.0"},
      {3.25, "0.0#", "3.25"},
      {0.125, "0.0%", "12.5%"},
      {0.07, "0%", "7%"},
      {1e-7, "General", "0.0000001"},
      {123456789012, "0.00E+00", "123456789012"},  // scientific: as General
      {123, "00000", "00123"},                     // the whole part padded
      {7.5, "000.00", "007.50"},
      {123456, "00000", "123456"},
      {0.125, "00%", "13%"},
      {1234567.5, "#,##0", "1234568"},
      // General as LibreOffice 7.4 shows it (its "as shown" CSV export):
      // 15 significant digits, exponent form from 10^16 and below 10^-9.
      {0.1 + 0.2, "General", "0.3"},
      {1.0 / 3, "General", "0.333333333333333"},
      {2000.0 / 3, "General", "666.666666666667"},
      {123456.7890123456, "General", "123456.789012346"},
      {1000000000000001.0, "General", "1000000000000001"},
      {9999999999999999.0, "General", "1E+016"},
      {-2.5e16, "General", "-2.5E+016"},
      {1e100, "General", "1E+100"},
      {1e-9, "General", "0.000000001"},
      {9.99e-10, "General", "9.99E-10"},
      {46146, "yyyy-mm-dd", "2026-05-04"},
      {46146, "d/m/yy", "2026-05-04"},
      {46146.5729166667, "yyyy-mm-dd hh:mm", "2026-05-04 13:45:00"},
      {0.5729166667, "h:mm AM/PM", "13:45:00"},
      {0.5, "[h]:mm:ss", "12:00:00"},
      {60, "yyyy-mm-dd", "1900-02-29"},  // the day the 1900 system counts
      {61, "yyyy-mm-dd", "1900-03-01"},
      {1, "yyyy-mm-dd", "1900-01-01"},
      {12, "@", "12"},
      {7, "\"Qty \"0", "7"},
      {7, "\\y0", "7"},  // an escaped letter is no date
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NumberText(c.value, ParseFormatCode(c.code)), c.shown) << c.value << " as " << c.code;
  }
  // The 1904 system counts from 1904-01-01.
  EXPECT_EQ(NumberText(44684, ParseFormatCode("yyyy-mm-dd"), true), "2026-05-04");
}

TEST(CellText, BuiltInFormatsAreThoseOfTheirCodes) {
  const struct {
    int id;
    double value;
    const char* shown;
  } cases[] = {
      {0, 3.5, "3.5"},
      {1, 3.5, "4"},
      {2, 3.5, "3.50"},
      {4, 1234.5, "1234.50"},
      {10, 0.5, "50.00%"},
      {14, 46146, "2026-05-04"},
      {22, 46146.25, "2026-05-04 06:00:00"},
      {49, 12, "12"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NumberText(c.value, BuiltinFormat(c.id)), c.shown) << "format " << c.id;
  }
}

}  // namespace

namespace {

// Formats whose prices are taken as plain numbers are named for the dry run; a
// date's slashes are no fraction.
TEST(CellText, FormatsNotFollowedAreNamed) {
  for (const char* code : {"0.00E+00", "##0.0E+0", "# ?/?", "?/8"}) {
    EXPECT_EQ(price_list::ParseFormatCode(code).unfollowed, code) << code;
  }
  for (const char* code : {"General", "0.00", "d/m/yy", "0%", "@", "00000"}) {
    EXPECT_EQ(price_list::ParseFormatCode(code).unfollowed, "") << code;
  }
  EXPECT_EQ(price_list::BuiltinFormat(11).unfollowed, "0.00E+00");
}

}  // namespace
