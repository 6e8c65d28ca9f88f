/*
 * Assembles the two SELECT statements from fixed SQL fragments and the typed text. Each value
 * passes through QuotedForPattern, so a single quote cannot close the literal, and both statements
 * sort by PartNumber.
 */
#include "search_window/search_statement.h"

#include "toolkit/runtime_library.h"

namespace search_window {

namespace {
constexpr std::string_view kTable = "SELECT * FROM Product ";
constexpr std::string_view kPartNumberCondition = "WHERE PartNumber LIKE '";
// The trailing * turns each pattern into a prefix match, and the quote closes the literal.
constexpr std::string_view kEndOfPattern = "*'";
constexpr std::string_view kFirstDescriptionCondition = "WHERE PartDescription LIKE ";
constexpr std::string_view kFurtherDescriptionCondition = " AND PartDescription LIKE ";
// The leading * lets a description word match anywhere in the text.
constexpr std::string_view kStartOfWordPattern = "'*";
constexpr std::string_view kOrder = " ORDER BY PartNumber";
}  // namespace

std::string QuotedForPattern(std::string_view typed) {
  std::string quoted;
  quoted.reserve(typed.size());
  for (const char c : typed) {
    quoted.push_back(c);
    // Each quote is doubled, so O'Brien becomes O''Brien.
    if (c == '\'') quoted.push_back('\'');
  }
  return quoted;
}

std::string PartNumberStatement(std::string_view part_number) {
  std::string sql(kTable);
  sql += kPartNumberCondition;
  sql += QuotedForPattern(part_number);
  sql += kEndOfPattern;
  sql += kOrder;
  return sql;
}

std::string DescriptionStatement(std::string_view description) {
  std::string sql(kTable);
  bool first = true;
  for (const std::string& word : toolkit::Split(description, " ")) {
    // The first word opens the WHERE clause and each later word adds an AND, so every word must
    // occur in the description.
    sql += first ? kFirstDescriptionCondition : kFurtherDescriptionCondition;
    sql += kStartOfWordPattern;
    sql += QuotedForPattern(word);
    sql += kEndOfPattern;
    first = false;
  }
  sql += kOrder;
  return sql;
}

}  // namespace search_window
