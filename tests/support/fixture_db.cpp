/*
 * Builds and reads small product files for tests through the plain SQLite API. Each function opens
 * its own Connection, whose destructor closes the handle when the function returns.
 * WriteProductsFile has the program create the schema first and then fills table Product through
 * InsertRows. InsertRows uses one prepared statement inside a single transaction. RunSql and
 * QueryText report failure as text or as an empty result instead of throwing.
 */
#include "tests/support/fixture_db.h"

#include <sqlite3.h>

#include <stdexcept>

#include "product_db/create_db.h"

namespace test_support {

namespace {

struct Connection {
  explicit Connection(const std::string& path) {
    // A failed open throws with SQLite's message for the handle it returned.
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db));
  }
  ~Connection() { sqlite3_close(db); }
  sqlite3* db = nullptr;
};

// A missing value becomes SQL NULL. SQLITE_TRANSIENT makes SQLite copy the text, so the binding
// does not depend on the row's string outliving the step.
void Bind(sqlite3_stmt* stmt, int index, const std::optional<std::string>& value) {
  if (value) {
    sqlite3_bind_text(stmt, index, value->data(), static_cast<int>(value->size()),
                      SQLITE_TRANSIENT);
  } else {
    sqlite3_bind_null(stmt, index);
  }
}

}  // namespace

void WriteProductsFile(const std::string& path, const std::vector<ProductRow>& rows) {
  product_db::CreateEmptyProductsFile(path);
  InsertRows(path, rows);
}

void InsertRows(const std::string& path, const std::vector<ProductRow>& rows) {
  Connection c(path);
  // All rows go in under one transaction and become visible together at COMMIT.
  sqlite3_exec(c.db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(c.db,
                     "INSERT INTO Product (PartNumber, D2IReference, ListPrice, PartDescription) "
                     "VALUES (?1, ?2, ?3, ?4)",
                     -1, &stmt, nullptr);
  for (const ProductRow& row : rows) {
    // The placeholders follow the INSERT's column order (part number, D2I reference, price,
    // description), not the order of ProductRow's fields.
    Bind(stmt, 1, row.part_number);
    Bind(stmt, 2, row.d2i_reference);
    Bind(stmt, 3, row.list_price);
    Bind(stmt, 4, row.description);
    if (sqlite3_step(stmt) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(c.db));
    // Resetting lets the same statement run for the next row; its old bindings stay, but every one
    // is bound again.
    sqlite3_reset(stmt);
  }
  sqlite3_finalize(stmt);
  sqlite3_exec(c.db, "COMMIT", nullptr, nullptr, nullptr);
}

std::string RunSql(const std::string& path, const std::string& sql) {
  Connection c(path);
  char* error = nullptr;
  // An empty string therefore means success, and a failure that comes without a message reads
  // "error".
  if (sqlite3_exec(c.db, sql.c_str(), nullptr, nullptr, &error) == SQLITE_OK) return "";
  std::string message = error != nullptr ? error : "error";
  sqlite3_free(error);
  return message;
}

std::string QueryText(const std::string& path, const std::string& sql) {
  Connection c(path);
  sqlite3_stmt* stmt = nullptr;
  std::string result;
  // Only the first column of the first row is read. A failed prepare, no rows or a NULL value all
  // leave the result "".
  if (sqlite3_prepare_v2(c.db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
      sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_text(stmt, 0) != nullptr) {
    result = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
  }
  sqlite3_finalize(stmt);
  return result;
}

}  // namespace test_support
