/*
 * Checks the exact SQL text that the two statement builders return for typed input. A part number
 * becomes one LIKE prefix pattern ending in an asterisk. A description is split at every single
 * blank, and each piece gives its own LIKE '*piece*' clause, joined by AND in typed order; "brass
 * valve" yields "brass", "" and "valve", and the empty piece becomes '**'. Wildcard characters
 * pass through unchanged, and each single quote is doubled.
 */
#include "search_window/search_statement.h"

#include <gtest/gtest.h>

namespace {

TEST(SearchStatement, ExactTextsForTypedInput) {
  // Each case picks a builder through part_number and pairs the raw typed text with the whole
  // statement expected.
  const struct {
    bool part_number;
    const char* typed;
    const char* sql;
  } cases[] = {
      {true, "AB12", "SELECT * FROM Product WHERE PartNumber LIKE 'AB12*' ORDER BY PartNumber"},
      {true, "AB12 ", "SELECT * FROM Product WHERE PartNumber LIKE 'AB12 *' ORDER BY PartNumber"},
      {true, " ", "SELECT * FROM Product WHERE PartNumber LIKE ' *' ORDER BY PartNumber"},
      {true, "a?[0-9]#%_",
       "SELECT * FROM Product WHERE PartNumber LIKE 'a?[0-9]#%_*' ORDER BY PartNumber"},
      {false, "brass",
       "SELECT * FROM Product WHERE PartDescription LIKE '*brass*' ORDER BY PartNumber"},
      {false, "brass valve",
       "SELECT * FROM Product WHERE PartDescription LIKE '*brass*' AND PartDescription LIKE "
       "'*valve*' ORDER BY PartNumber"},
      {false, "valve brass",
       "SELECT * FROM Product WHERE PartDescription LIKE '*valve*' AND PartDescription LIKE "
       "'*brass*' ORDER BY PartNumber"},
      {false, "brass  valve",
       "SELECT * FROM Product WHERE PartDescription LIKE '*brass*' AND PartDescription LIKE '**' "
       "AND PartDescription LIKE '*valve*' ORDER BY PartNumber"},
      {false, "  ",
       "SELECT * FROM Product WHERE PartDescription LIKE '**' AND PartDescription LIKE '**' AND "
       "PartDescription LIKE '**' ORDER BY PartNumber"},
      // A quote is doubled: it matches itself and cannot end the literal.
      {true, "O'Brien",
       "SELECT * FROM Product WHERE PartNumber LIKE 'O''Brien*' ORDER BY PartNumber"},
      {true, "x' OR '1'='1",
       "SELECT * FROM Product WHERE PartNumber LIKE 'x'' OR ''1''=''1*' ORDER BY PartNumber"},
      {false, "'; DROP TABLE Product; --",
       "SELECT * FROM Product WHERE PartDescription LIKE '*'';*' AND PartDescription LIKE '*DROP*' "
       "AND PartDescription LIKE '*TABLE*' AND PartDescription LIKE '*Product;*' AND "
       "PartDescription LIKE '*--*' ORDER BY PartNumber"},
  };
  for (const auto& c : cases) {
    const std::string sql = c.part_number ? search_window::PartNumberStatement(c.typed)
                                          : search_window::DescriptionStatement(c.typed);
    // The typed text is streamed on failure, so a mismatch names its case.
    EXPECT_EQ(sql, c.sql) << '"' << c.typed << '"';
  }
}

}  // namespace
