#pragma once

#include <optional>
#include <string>

#include "product_db/sqlite_db.h"
#include "tools/import/price_list_source.h"

namespace price_list {

// Writes a new price-list file beside `target` and puts it in place only on
// Commit: until then, and after any failure, the file at `target` is exactly
// as it was. The new file has the schema CreateEmptyProductsFile gives.
class ProductWriter {
 public:
  explicit ProductWriter(std::string target);
  ~ProductWriter();  // removes the unfinished file unless committed
  ProductWriter(const ProductWriter&) = delete;
  ProductWriter& operator=(const ProductWriter&) = delete;

  // The row must have no RowProblem.
  void Add(const SourceRow& row);
  // Records the date the prices are valid from (an ISO date).
  void SetPricesDate(const std::string& iso_date);
  // Finishes the file, syncs it and renames it over `target`.
  void Commit();
  long long Rows() const { return rows_; }

 private:
  void KeepPermissions() const;

  std::string target_;
  std::string temporary_;
  std::optional<product_db::SqliteDatabase> db_;
  std::optional<product_db::SqliteStatement> insert_;
  std::optional<product_db::SqliteStatement> insert_default_price_;
  long long rows_ = 0;
  bool committed_ = false;
};

}  // namespace price_list
