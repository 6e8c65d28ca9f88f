/*
 * Builds the SQL text that creates the product table (one TEXT column per entry of
 * kProductColumns), its two indexes and a one-column prices-date table, and checks whether a
 * string is a real calendar date in YYYY-MM-DD form.
 */
#include "product_db/product_schema.h"

namespace product_db {

// The table comes before the indexes, since CREATE INDEX needs the table to exist.
std::string ProductSchemaSql() { return ProductTableSql() + ProductIndexesSql(); }

std::string ProductTableSql() {
  std::string sql = "CREATE TABLE " + std::string(kProductTable) + " (\n";
  for (const ProductColumn& column : kProductColumns) {
    const std::string name(column.name);
    sql += "  " + name + " TEXT";
    if (column.name == kPartNumber.name) sql += " NOT NULL";
    if (column.name == kListPrice.name) sql += " DEFAULT '" + std::string(kDefaultListPrice) + "'";
    // Every column gets a CHECK on its length in characters; only the column whose name matches
    // the last entry ends without a comma.
    sql += " CHECK (length(" + name + ") <= " + std::to_string(column.max_characters) + ")";
    sql += column.name == kProductColumns.back().name ? "\n" : ",\n";
  }
  sql += ");\n";
  return sql;
}

std::string ProductIndexesSql() {
  return "CREATE INDEX DescIndex ON " + std::string(kProductTable) + " (" +
         std::string(kPartDescription.name) + ");\n" + "CREATE INDEX PartIndex ON " +
         std::string(kProductTable) + " (" + std::string(kPartNumber.name) + ");\n";
}

std::string PricesDateSchemaSql() {
  const std::string column(kPricesDateColumn);
  // SQLite's date() gives NULL for text it cannot read and a canonical date otherwise, so IS keeps
  // only values already in canonical form.
  return "CREATE TABLE " + std::string(kPricesDateTable) + " (\n  " + column +
         " TEXT NOT NULL CHECK (date(" + column + ") IS " + column + ")\n);\n";
}

bool IsIsoDate(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  int parts[3] = {0, 0, 0};
  const std::size_t starts[3] = {0, 5, 8};
  const std::size_t sizes[3] = {4, 2, 2};
  for (int i = 0; i < 3; ++i) {
    for (std::size_t k = 0; k < sizes[i]; ++k) {
      const char c = text[starts[i] + k];
      if (c < '0' || c > '9') return false;
      parts[i] = parts[i] * 10 + (c - '0');
    }
  }
  const int year = parts[0];
  const int month = parts[1];
  const int day = parts[2];
  // Four digits with a year of at least 1000; February gets 29 days in a year divisible by 4 but
  // not by 100, or divisible by 400.
  if (year < 1000 || month < 1 || month > 12 || day < 1) return false;
  constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

}  // namespace product_db
