#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "product_db/indexed_table.h"
#include "product_db/like_pattern.h"
#include "product_db/record_snapshot.h"
#include "product_db/sqlite_db.h"

namespace product_db {

// The whole table in memory, laid out for the window's two searches:
//
// - rows are kept in ORDER BY PartNumber order (folded part numbers, rows
//   without one first, ties in table order), so every result is already in
//   order and a part-number prefix is one contiguous run found by binary
//   search ('ab12*' -> the rows from "ab12" up to the first that does not
//   start with it);
// - the descriptions stand one after another in one buffer (IndexedTable),
//   so a word is found by scanning that buffer once ('*brass*' -> one search
//   over all descriptions, each hit mapped to its row), and the other words
//   of the description are then checked on those rows only; the hits are
//   put in order at the end.
//
// Every row that comes back has been checked against every condition with the
// same matcher the general path uses, so both paths give the same rows.
class ProductIndex {
 public:
  // What a build in the background is told while it runs.
  class BuildControl {
   public:
    virtual ~BuildControl() = default;
    // False when the build is to stop; first waits while it is to pause.
    virtual bool Proceed() const = 0;
  };

  // Reads table `table` once (a rowid table in two halves at the same time,
  // the second on a connection of its own); nullptr when it has no
  // PartNumber column or `control` stopped it. Raises the engine's errors.
  static std::shared_ptr<const ProductIndex> Build(const SqliteDatabase& db,
                                                   const std::string& table,
                                                   const BuildControl* control = nullptr);

  const std::vector<std::string>& Columns() const { return columns_; }
  std::size_t Rows() const { return table_.Rows(); }
  std::optional<std::string_view> Cell(std::size_t row, std::size_t column) const {
    return table_.Value(table_row_[row], column);
  }
  // The rows meeting every condition, in ORDER BY PartNumber order.
  std::vector<std::uint32_t> Search(const std::vector<ColumnCondition>& conditions) const;

 private:
  ProductIndex() = default;
  // The key of the part number of the row at `position` in ORDER BY order
  // (one that has a part number).
  std::string_view PartKeyAt(std::size_t position) const {
    return *table_.PartKey(table_row_[position]);
  }
  // A row by its place in order and in the table (where only the table's is
  // known, the first is 0: Meets needs only the second).
  struct Place {
    std::size_t position;
    std::size_t table_row;
  };
  bool Meets(const Place& place, const std::vector<ColumnCondition>& conditions,
             std::string& scratch) const;

  // The three ways through the rows, each calling `check` on every row that
  // may meet the conditions, in part-number order (the first two) or in the
  // table's order (the description scan).
  // The rows whose folded part number starts with `prefix`: one run.
  template <typename Check>
  void PrefixRun(std::string_view prefix, const Check& check) const;
  // The rows whose folded description holds `needle` and each text of
  // `also`: one scan of them all, each row given by its place in the table.
  template <typename Check>
  void DescriptionScan(std::string_view needle, const std::vector<std::string_view>& also,
                       ScanPart part, const Check& check) const;
  // The rows whose description meets `conditions`, found by `needle` and the
  // other texts `also` (DescriptionScan), in order.
  std::vector<std::uint32_t> DescriptionSearch(
      std::string_view needle, const std::vector<std::string_view>& also,
      const std::vector<ColumnCondition>& conditions) const;
  // Every row.
  template <typename Check>
  void Walk(const Check& check) const;

  // Building: the table read in its own order (a rowid table in two halves
  // at the same time), then its order by part number found (part_order.h).
  // Reads the rows of one statement into `read`; false when stopped.
  static bool Read(const SqliteDatabase& db, SqliteStatement& select, const BuildControl* control,
                   IndexedTable& read);
  // The two ways to read: a table without rowids read whole (`from`
  // selects all of it), a rowid table read in two halves at once. Each
  // fills `read`; false when stopped.
  static bool ReadWhole(const SqliteDatabase& db, const std::string& from,
                        const BuildControl* control, IndexedTable& read);
  static bool ReadInHalves(const SqliteDatabase& db, const std::string& table,
                           const std::string& from, const BuildControl* control,
                           IndexedTable& read);
  // Rows given by their place in the table, in part-number order: their
  // places in order.
  std::vector<std::uint32_t> InOrder(std::vector<std::uint32_t> table_rows) const;
  // Takes what `read` holds, with the rows in `order`.
  void LayOut(IndexedTable&& read, std::vector<std::uint32_t> order);

  std::vector<std::string> columns_;
  std::size_t part_column_ = 0;
  std::optional<std::size_t> description_column_;
  std::size_t rows_without_part_ = 0;     // they come first
  IndexedTable table_;                    // in the table's order
  std::vector<std::uint32_t> table_row_;  // row in order -> row in the table
};

// The rows of one search, shared with whoever shows them.
class IndexedRows : public RecordSnapshot {
 public:
  IndexedRows(std::shared_ptr<const ProductIndex> index, std::vector<std::uint32_t> rows)
      : index_(std::move(index)), rows_(std::move(rows)) {}
  std::size_t Count() const override { return rows_.size(); }
  const std::vector<std::string>& Columns() const override { return index_->Columns(); }
  std::optional<std::string_view> Cell(std::size_t row, std::size_t column) const override {
    return index_->Cell(rows_[row], column);
  }

 private:
  std::shared_ptr<const ProductIndex> index_;
  std::vector<std::uint32_t> rows_;
};

}  // namespace product_db
