#pragma once

#include <optional>
#include <string>
#include <vector>

// Small price lists for tests, written with the program's own schema.
namespace test_support {

struct ProductRow {
  std::optional<std::string> part_number;
  std::optional<std::string> list_price;
  std::optional<std::string> description;
  std::optional<std::string> d2i_reference = std::nullopt;
};

// Creates `path` with the product schema and the rows, in this order.
void WriteProductsFile(const std::string& path, const std::vector<ProductRow>& rows);
// Appends rows to table Product of an existing file.
void InsertRows(const std::string& path, const std::vector<ProductRow>& rows);

// Another program that changes the file and stops without closing it (a
// forked child, so its locks go with it): in WAL mode it leaves its log and
// index beside the file; in rollback mode, with a small cache, its journal and
// a half-written file.
enum class StoppedWriterMode { kWriteAheadLog, kRollbackJournal };
void WriterThatStops(const std::string& path, StoppedWriterMode mode);

// Runs SQL on a file with the plain SQLite API; returns the error message, or
// "" when it succeeded.
std::string RunSql(const std::string& path, const std::string& sql);

// The result of a one-value query, "" for none.
std::string QueryText(const std::string& path, const std::string& sql);

}  // namespace test_support
