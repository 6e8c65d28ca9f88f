#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "product_db/like_pattern.h"
#include "product_db/record_snapshot.h"
#include "product_db/sqlite_db.h"

// The window's searches answered from the file itself, for the moments before
// the in-memory index of it is ready, so that no search waits for the whole
// table to be read. The rows and their order are those the index gives: every
// row meeting every condition (the same matcher), rows without a part number
// first, then by folded part number, ties in the table's order.
//
// - A part-number prefix ('ab12*') reads only its rows, through an index of
//   the file on PartNumber: one range of the index for each way of writing
//   the prefix's first letters in upper and lower case ("ab", "Ab", "aB",
//   "AB"), each row then checked with the matcher.
// - Anything else reads the table once, both halves at the same time on
//   connections of their own, the conditions' columns first and the rest of
//   a row only when it meets them.
namespace product_db {

// Whether `table` (with these columns) has rowids that a statement can name,
// so that its rows can be read in the table's order, by rowid.
bool IsRowidTable(const SqliteDatabase& db, const std::string& table,
                  const std::vector<std::string>& columns);

// The first and the last rowid of a rowid table; nullopt when it is empty.
// Each is read at one end of the table's tree (an aggregate like max(rowid)
// may read a whole index instead).
std::optional<std::pair<std::int64_t, std::int64_t>> RowidSpan(const SqliteDatabase& db,
                                                               const std::string& table);

// A span of rowids cut in two for two readers, each a closed range that is
// empty when its first is past its last. Any span in SQLite's range,
// -2^63 .. 2^63-1, is cut without overflow; an empty span (low > high) gives
// two empty halves.
struct RowidHalves {
  std::int64_t first_low, first_high;
  std::int64_t second_low, second_high;
};
RowidHalves SplitRowids(std::int64_t low, std::int64_t high);

// The rows of `table` (a rowid table with a PartNumber column, as read
// through `db`) that meet `conditions`, in ORDER BY PartNumber order; nullptr
// when the table is not one this can read (no rowids, no PartNumber column).
std::shared_ptr<const RecordSnapshot> SearchFile(const SqliteDatabase& db, const std::string& table,
                                                 const std::vector<std::string>& columns,
                                                 const std::vector<ColumnCondition>& conditions);

}  // namespace product_db
