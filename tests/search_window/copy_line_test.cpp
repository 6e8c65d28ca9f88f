/*
 * Tests the fixed-width lines that Copy puts on the clipboard. CopyLine formats a single row.
 * CopyLayout measures every row of a Copy with Measure first and then appends each line with
 * AppendLine, so one wide value widens its column in all lines of that Copy. Every line ends in CR
 * LF.
 */
#include <gtest/gtest.h>

#include <vector>

#include "search_window/copy_lines.h"

namespace {

using search_window::CopyLayout;
using search_window::CopyLine;

struct Row {
  const char* text;
  const char* price;
  const char* description;
};

// The clipboard text of one Copy of `rows`.
std::string CopyText(const std::vector<Row>& rows) {
  // Every row is measured before any line is appended, because the widths depend on all rows;
  // Bytes must then equal the size of the text actually built.
  CopyLayout layout;
  for (const Row& r : rows) layout.Measure(r.text, r.price, r.description);
  std::string text;
  for (const Row& r : rows) layout.AppendLine(text, r.text, r.price, r.description);
  EXPECT_EQ(text.size(), layout.Bytes());
  return text;
}

TEST(CopyLine, RowsThatFitGiveTheDesignedFixedWidthLine) {
  const struct {
    Row row;
    const char* line;
  } cases[] = {
      // The worked example: 36 characters, description from position 28.
      {{"    AB-1234", "12.50", "  Hex nut"}, "    AB-1234       12.50    Hex nut\r\n"},
      // An empty description ends in four blanks.
      {{"    X", "0.00", "  "}, "    X              0.00    \r\n"},
      // Exactly 8 characters fill positions 5-12; a 10-character price 14-23.
      {{"    ABCDEFGH", "1234567890", "  D"}, "    ABCDEFGH 1234567890    D\r\n"},
      // Widths count characters: accented text keeps its layout.
      {{"    ÉCROU-ÀÉ", "1,5 €", "  Écrou à œil"}, "    ÉCROU-ÀÉ      1,5 €    Écrou à œil\r\n"},
      {{"", "", ""}, "                         \r\n"},
  };
  // Two identical rows through CopyLayout must give CopyLine's line twice, so the layout keeps the
  // designed widths when nothing is wider.
  for (const auto& c : cases) {
    EXPECT_EQ(CopyLine(c.row.text, c.row.price, c.row.description), c.line) << c.row.text;
    EXPECT_EQ(CopyText({c.row, c.row}), std::string(c.line) + c.line) << c.row.text;
  }
  // 4 + 7 + 7 blanks + 5 ends the price at 23, then four blanks start "Hex nut" at 28, and 34
  // characters plus CR LF make 36 bytes.
  EXPECT_EQ(CopyLine("    AB-1234", "12.50", "  Hex nut").size(), 36U);
}

TEST(CopyLine, NoValueIsCutAndTheLinesOfOneCopyStayAligned) {
  const struct {
    const char* what;
    std::vector<Row> rows;
    const char* text;
  } cases[] = {
      {"two part numbers that differ after their 8th character",
       {{"    Cpl-11035", "4.10", "  Coupling"}, {"    Cpl-11038", "4.20", "  Coupling"}},
       "    Cpl-11035       4.10    Coupling\r\n"
       "    Cpl-11038       4.20    Coupling\r\n"},
      {"one long part number widens every line of the Copy",
       {{"    AB-12345-X", "1234.00", "  Washer"}, {"    AB-1", "1.00", "  Nut"}},
       "    AB-12345-X    1234.00    Washer\r\n"
       "    AB-1             1.00    Nut\r\n"},
      {"a 12-character price",
       {{"    P", "123456789012", "  D"}, {"    Q", "1.00", "  E"}},
       "    P        123456789012    D\r\n"
       "    Q                1.00    E\r\n"},
      {"a 40-character part number",
       {{"    ABCDEFGHIJ-ABCDEFGHIJ-ABCDEFGHIJ-ABCDEFG", "9.99", "  Long"}},
       "    ABCDEFGHIJ-ABCDEFGHIJ-ABCDEFGHIJ-ABCDEFG       9.99    Long\r\n"},
      {"accented and wide characters count one each",
       {{"    ÉCROU-ÀÉ-ÎÔ", "1,5 €", "  Écrou"}, {"    螺母-12345678", "¥120", "  螺母"}},
       "    ÉCROU-ÀÉ-ÎÔ      1,5 €    Écrou\r\n"
       "    螺母-12345678       ¥120    螺母\r\n"},
      {"an empty description after a widened price",
       {{"    X", "12345678901", "  "}},
       "    X        12345678901    \r\n"},
  };
  // The whole text is compared, so alignment across lines is checked as well: a 14-character part
  // number moves the end of the price from 23 to 25, and the short row is padded so its price also
  // ends at 25.
  for (const auto& c : cases) EXPECT_EQ(CopyText(c.rows), c.text) << c.what;
}

}  // namespace
