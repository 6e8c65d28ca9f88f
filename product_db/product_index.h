#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
// - the descriptions stand one after another in one buffer, so a word is
//   found by scanning that buffer once, either case of a letter matching
//   ('*brass*' -> one search over all descriptions, each hit mapped to its
//   row), and the other words of the description are then checked on those
//   rows only; the hits are put in order at the end. A description that is
//   not all ASCII is searched in a folded copy of its own instead.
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
  std::size_t Rows() const { return rows_; }
  std::optional<std::string_view> Cell(std::size_t row, std::size_t column) const {
    return StoredCell(table_row_[row], column);
  }
  // The rows meeting every condition, in ORDER BY PartNumber order.
  std::vector<std::uint32_t> Search(const std::vector<ColumnCondition>& conditions) const;

 private:
  ProductIndex() = default;
  // The folded part number of the row at `position` in ORDER BY order.
  std::string_view FoldedPart(std::size_t position) const;
  // A value by its row in the table's order.
  std::optional<std::string_view> StoredCell(std::size_t table_row, std::size_t column) const;
  // A row by its place in order and in the table: the part numbers are kept
  // in order, everything else in the table's order.
  struct Place {
    std::size_t position;
    std::size_t table_row;
  };
  // The folded value of a cell; nullopt when it holds none.
  std::optional<std::string_view> Folded(const Place& place, std::size_t column,
                                         std::string& scratch) const;
  bool Meets(const Place& place, const std::vector<ColumnCondition>& conditions,
             std::string& scratch) const;

  // The three ways through the rows, each calling `check` on every row that
  // may meet the conditions, in part-number order (the first two) or in the
  // table's order (the description scan).
  // The rows whose folded part number starts with `prefix`: one run.
  template <typename Check>
  void PrefixRun(std::string_view prefix, const Check& check) const;
  // The rows whose folded description holds `needle`: one scan of them all.
  template <typename Check>
  void DescriptionScan(std::string_view needle, const Check& check) const;
  // Every row.
  template <typename Check>
  void Walk(const Check& check) const;

  // Building, in three steps: the table read in its own order (values, folded
  // descriptions, folded part numbers as sort keys), the order by part
  // number, and the part numbers laid out in that order.
  struct ReadTable;
  struct SortedPart;
  struct Layout {
    std::size_t width;
    std::size_t part;
    std::optional<std::size_t> description;
  };
  // Reads the rows of one statement into `read`; false when stopped.
  static bool Read(const SqliteDatabase& db, SqliteStatement& select, const Layout& layout,
                   const BuildControl* control, ReadTable& read);
  // The two ways to the first two steps: a table without rowids read whole
  // (`from` selects all of it), a rowid table read in two halves at once and
  // merged. Each fills `read` and `order`; false when stopped.
  static bool ReadWhole(const SqliteDatabase& db, const std::string& from, const Layout& layout,
                        const BuildControl* control, SortedPart& read,
                        std::vector<std::uint32_t>& order);
  static bool ReadInHalves(const SqliteDatabase& db, const std::string& table,
                           const std::string& from, const Layout& layout,
                           const BuildControl* control, SortedPart& read,
                           std::vector<std::uint32_t>& order);
  // Takes what `read` holds, with the rows in `order`.
  void LayOut(ReadTable& read, std::vector<std::uint32_t> order);

  std::vector<std::string> columns_;
  std::size_t part_column_ = 0;
  std::optional<std::size_t> description_column_;
  std::size_t rows_ = 0;
  std::size_t rows_without_part_ = 0;     // they come first
  std::size_t stored_width_ = 0;           // columns in cells_: all but the description
  CellStore cells_;                       // row-major, in the table's order
  std::vector<std::uint32_t> table_row_;  // row in order -> row in the table
  std::vector<std::uint32_t> position_;   // row in the table -> row in order
  // The folded part numbers in the table's order, back to back, and where
  // each ends.
  std::string parts_;
  std::vector<std::uint32_t> part_ends_;
  // The descriptions in the table's order, back to back, as stored. Those
  // that are not all ASCII (folds_apart_) are also kept folded, in
  // folded_descriptions_, one for each row in folded_rows_: any other folds
  // to its ASCII lowercase, so it is searched and compared as it is.
  CellStore descriptions_;
  std::vector<bool> folds_apart_;
  std::vector<std::uint32_t> folded_rows_;
  CellStore folded_descriptions_;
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
