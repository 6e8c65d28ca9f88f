#include "tools/price_list/product_writer.h"

#include "product_db/product_schema.h"

// What both systems' writers share: the new file's database.
namespace price_list {

namespace {

// INSERT INTO Product (PartNumber, ...) VALUES (?1, ...): parameter n is the
// table's column n, with or without ListPrice.
std::string InsertSql(bool with_price) {
  std::string names;
  std::string values;
  for (std::size_t i = 0; i < product_db::kProductColumns.size(); ++i) {
    const product_db::ProductColumn& column = product_db::kProductColumns[i];
    if (!with_price && column.name == product_db::kListPrice.name) continue;
    names += (names.empty() ? "" : ", ") + std::string(column.name);
    values += (values.empty() ? "?" : ", ?") + std::to_string(i + 1);
  }
  return "INSERT INTO " + std::string(product_db::kProductTable) + " (" + names + ") VALUES (" +
         values + ")";
}

}  // namespace

void ProductWriter::StartDatabase(const std::string& path) {
  db_ = product_db::SqliteDatabase::OpenForWriting(path);
  // The file is thrown away on any failure, so no rollback journal is needed.
  // The indexes are made once the rows are in (FinishDatabase).
  db_->Execute(
      "PRAGMA journal_mode = MEMORY; PRAGMA synchronous = OFF; PRAGMA cache_size = -131072; "
      "BEGIN;" +
      product_db::ProductTableSql());
  insert_ = db_->Prepare(InsertSql(true));
  // A row without a price leaves ListPrice out, so the column's default applies.
  insert_default_price_ = db_->Prepare(InsertSql(false));
}

void ProductWriter::Add(const SourceRow& row) {
  product_db::SqliteStatement& insert = row.ListPrice() ? *insert_ : *insert_default_price_;
  for (std::size_t i = 0; i < row.values.size(); ++i) {
    // Without a price, the statement leaves the column to its default.
    if (i == product_db::kListPriceAt && !row.ListPrice()) continue;
    const int parameter = static_cast<int>(i) + 1;
    if (row.values[i]) {
      insert.BindText(parameter, *row.values[i]);
    } else {
      insert.BindNull(parameter);
    }
  }
  insert.Step();
  insert.Reset();
  ++rows_;
}

void ProductWriter::SetPricesDate(const std::string& iso_date) {
  db_->Execute(product_db::PricesDateSchemaSql());
  product_db::SqliteStatement insert =
      db_->Prepare("INSERT INTO " + std::string(product_db::kPricesDateTable) + " VALUES (?1)");
  insert.BindText(1, iso_date);
  insert.Step();
}

void ProductWriter::DropDatabase() {
  insert_.reset();
  insert_default_price_.reset();
  db_.reset();
}

void ProductWriter::FinishDatabase() {
  insert_.reset();
  insert_default_price_.reset();
  db_->Execute(product_db::ProductIndexesSql() + "COMMIT;");
  db_->Close();
  db_.reset();
}

}  // namespace price_list
