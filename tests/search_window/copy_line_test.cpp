#include <gtest/gtest.h>

#include "search_window/copy_lines.h"

namespace {

using search_window::CopyLine;

TEST(CopyLine, FixedWidthColumns) {
  const struct {
    const char* text;
    const char* price;
    const char* description;
    const char* line;
  } cases[] = {
      // The worked example: 36 characters, description from position 28.
      {"    AB-1234", "12.50", "  Hex nut", "    AB-1234       12.50    Hex nut\r\n"},
      // The part number cut after its 8th character, the price right-aligned.
      {"    AB-12345-X", "1234.00", "  Washer", "    AB-12345    1234.00    Washer\r\n"},
      // An empty description ends in four blanks.
      {"    X", "0.00", "  ", "    X              0.00    \r\n"},
      // A 12-character price keeps its first 10.
      {"    P", "123456789012", "  D", "    P        1234567890    D\r\n"},
      // Exactly 8 characters fill positions 5-12.
      {"    ABCDEFGH", "1", "  D", "    ABCDEFGH          1    D\r\n"},
      // Widths count characters: accented text keeps its layout.
      {"    ÉCROU-ÀÉ-ÎÔ", "1,5 €", "  Écrou à œil", "    ÉCROU-ÀÉ      1,5 €    Écrou à œil\r\n"},
      {"", "", "", "                         \r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(CopyLine(c.text, c.price, c.description), c.line) << c.text;
  EXPECT_EQ(CopyLine("    AB-1234", "12.50", "  Hex nut").size(), 36U);
}

}  // namespace
