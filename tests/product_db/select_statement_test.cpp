/*
 * Checks that ParseSelect accepts the SELECT statements the search sends, reads quoted literals,
 * bracketed names and keywords in any case, and refuses everything else by throwing
 * base::RuntimeError with a fixed number for each case. Each test calls ParseSelect on a string
 * and then inspects the table, conditions and order_by it returns, or the number of the error it
 * throws.
 */
#include "product_db/select_statement.h"

#include <gtest/gtest.h>

#include "base/runtime_error.h"

namespace {

using product_db::ParseSelect;

TEST(ParseSelect, TakesTheWindowsStatements) {
  const auto all = ParseSelect("SELECT * FROM Product");
  EXPECT_EQ(all.table, "Product");
  EXPECT_TRUE(all.conditions.empty());
  EXPECT_FALSE(all.order_by);

  // Conditions keep the order of the statement, so index 1 is the second LIKE; order_by holds the
  // column name as written.
  const auto two = ParseSelect(
      "SELECT * FROM Product WHERE PartDescription LIKE '*brass*' AND PartDescription LIKE "
      "'*valve*' ORDER BY PartNumber");
  ASSERT_EQ(two.conditions.size(), 2U);
  EXPECT_EQ(two.conditions[1].field, "PartDescription");
  EXPECT_EQ(two.conditions[1].pattern, "*valve*");
  EXPECT_EQ(two.order_by, "PartNumber");
}

TEST(ParseSelect, ReadsLiteralsNamesAndKeywordsAsTheDialectDoes) {
  // Lowercase keywords, a newline and a tab as separators, brackets around names and a trailing
  // semicolon are all accepted; a doubled quote inside a literal stands for one quote, so ''''
  // gives the one-character pattern '.
  const auto s = ParseSelect(
      "select *\nfrom [Product]\twhere partnumber like 'O''Brien*' and [PartNumber] LIKE ''''"
      " order by PartNumber;");
  ASSERT_EQ(s.conditions.size(), 2U);
  EXPECT_EQ(s.conditions[0].pattern, "O'Brien*");
  EXPECT_EQ(s.conditions[1].pattern, "'");
  EXPECT_EQ(s.conditions[1].field, "PartNumber");
  // Whatever stands inside a literal is pattern text, never SQL.
  const auto hostile = ParseSelect(
      "SELECT * FROM Product WHERE PartNumber LIKE '''; DROP TABLE Product; --*' ORDER BY "
      "PartNumber");
  // The literal opens with a doubled quote, so the semicolons and dashes stay inside it and
  // exactly one condition comes out.
  ASSERT_EQ(hostile.conditions.size(), 1U);
  EXPECT_EQ(hostile.conditions[0].pattern, "'; DROP TABLE Product; --*");
}

TEST(ParseSelect, RefusesWhatIsNotTheDialectWithTheEnginesNumbers) {
  const struct {
    const char* sql;
    long number;
  } cases[] = {
      {"DELETE FROM Product", 3129},
      {"", 3129},
      {"SELECT PartNumber FROM Product", 3141},
      {"SELECT * Product", 3141},
      {"SELECT * FROM", 3131},
      {"SELECT * FROM Product WHERE PartNumber LIKE 'AB", 3075},  // literal never ends
      {"SELECT * FROM Product WHERE PartNumber LIKE 'O'Brien*' ORDER BY PartNumber", 3075},
      {"SELECT * FROM Product WHERE PartNumber = 'A'", 3075},
      {"SELECT * FROM Product WHERE PartNumber LIKE 'A' OR PartNumber LIKE 'B'", 3075},
      {"SELECT * FROM Product ORDER PartNumber", 3138},
      {"SELECT * FROM Product; SELECT * FROM Product", 3131},
  };
  // Every case must throw: ADD_FAILURE is reached only if ParseSelect returns, and the description
  // is printed when the number differs.
  for (const auto& c : cases) {
    try {
      ParseSelect(c.sql);
      ADD_FAILURE() << "accepted: " << c.sql;
    } catch (const base::RuntimeError& error) {
      EXPECT_EQ(error.Number(), c.number) << c.sql << ": " << error.Description();
    }
  }
}

}  // namespace
