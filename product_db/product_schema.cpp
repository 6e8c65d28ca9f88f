#include "product_db/product_schema.h"

namespace product_db {

std::string ProductSchemaSql() {
  std::string sql = "CREATE TABLE " + std::string(kProductTable) + " (\n";
  for (const ProductColumn& column : kProductColumns) {
    const std::string name(column.name);
    sql += "  " + name + " TEXT";
    if (column.name == kPartNumber.name) sql += " NOT NULL";
    if (column.name == kListPrice.name) sql += " DEFAULT '" + std::string(kDefaultListPrice) + "'";
    sql += " CHECK (length(" + name + ") <= " + std::to_string(column.max_characters) + ")";
    sql += column.name == kProductColumns.back().name ? "\n" : ",\n";
  }
  sql += ");\n";
  sql += "CREATE INDEX DescIndex ON " + std::string(kProductTable) + " (" +
         std::string(kPartDescription.name) + ");\n";
  sql += "CREATE INDEX PartIndex ON " + std::string(kProductTable) + " (" +
         std::string(kPartNumber.name) + ");\n";
  return sql;
}

}  // namespace product_db
