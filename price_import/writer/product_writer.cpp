#include "price_import/writer/product_writer.h"

#include <algorithm>
#include <thread>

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

// Helper threads for sorting an index's keys: one a core, up to a few.
unsigned SortThreads() { return std::clamp(std::thread::hardware_concurrency(), 1U, 4U); }

}  // namespace

void ProductWriter::StartDatabase(const std::string& path) {
  db_ = product_db::SqliteDatabase::OpenForWriting(path);
  // The file is thrown away on any failure, so no rollback journal is needed.
  // The indexes are made once the rows are in (EndRows). The table's
  // CHECKs are the row rules' limits, which every row added has passed
  // (RowProblem): testing them again would cost a tenth of the import.
  // Rows only ever go at the table's end, so a small cache writes them as
  // fast as a large one.
  db_->Execute(
      "PRAGMA journal_mode = MEMORY; PRAGMA synchronous = OFF; PRAGMA cache_size = -32768; "
      "PRAGMA ignore_check_constraints = ON; BEGIN;" +
      product_db::ProductTableSql());
  insert_ = db_->Prepare(InsertSql(true));
  // A row without a price leaves ListPrice out, so the column's default applies.
  insert_default_price_ = db_->Prepare(InsertSql(false));
  queue_.emplace([this](const RowBatch& batch) { Insert(batch); });
}

void ProductWriter::Add(const SourceRow& row) {
  queue_->Add(row);
  ++rows_;
}

void ProductWriter::Insert(const RowBatch& batch) {
  for (std::size_t r = 0; r < batch.Rows(); ++r) {
    const bool priced = batch.Value(r, product_db::kListPriceAt).has_value();
    product_db::SqliteStatement& insert = priced ? *insert_ : *insert_default_price_;
    for (std::size_t c = 0; c < RowBatch::kColumns; ++c) {
      // Without a price, the statement leaves the column to its default.
      if (c == product_db::kListPriceAt && !priced) continue;
      const int parameter = static_cast<int>(c) + 1;
      if (const std::optional<std::string_view> value = batch.Value(r, c)) {
        insert.BindBorrowedText(parameter, *value);
      } else {
        insert.BindNull(parameter);
      }
    }
    insert.Step();
    insert.Reset();
  }
}

void ProductWriter::EndRows() {
  if (rows_ended_) return;
  rows_ended_ = true;
  queue_->Close([this] { BuildIndexes(); });
}

void ProductWriter::BuildIndexes() {
  insert_.reset();
  insert_default_price_.reset();
  // SQLite sorts an index's keys on worker threads when allowed to, and
  // faster in small runs merged than in one run the size of a large cache.
  db_->Execute(
      "PRAGMA ignore_check_constraints = OFF; PRAGMA cache_size = -2000; "
      "PRAGMA threads = " +
      std::to_string(SortThreads()) + ";" + product_db::ProductIndexesSql());
}

const product_db::SqliteDatabase& ProductWriter::WrittenRows() {
  EndRows();
  queue_->Wait();
  return *db_;
}

void ProductWriter::SetPricesDate(const std::string& iso_date) { prices_date_ = iso_date; }

void ProductWriter::DropDatabase() {
  // An index being built is not waited for.
  if (db_) db_->Interrupt();
  queue_.reset();
  insert_.reset();
  insert_default_price_.reset();
  db_.reset();
}

void ProductWriter::FinishDatabase() {
  EndRows();
  queue_->Wait();
  queue_.reset();
  if (prices_date_) {
    db_->Execute(product_db::PricesDateSchemaSql());
    product_db::SqliteStatement insert =
        db_->Prepare("INSERT INTO " + std::string(product_db::kPricesDateTable) + " VALUES (?1)");
    insert.BindText(1, *prices_date_);
    insert.Step();
  }
  db_->Execute("COMMIT;");
  db_->Close();
  db_.reset();
}

}  // namespace price_list
