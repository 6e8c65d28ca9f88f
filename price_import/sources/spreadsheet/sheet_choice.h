#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "price_import/sources/price_list_source.h"
#include "price_import/sources/spreadsheet/sheet_reader.h"

// Which sheet of a workbook holds the price list, decided as the reader goes
// through the workbook (in the reader child, so that a sheet is read once):
// the sheet named with --sheet; else the one named Product; else the first
// whose header (table_source.h) names a part-number column.
namespace price_list {

class SheetChoice {
 public:
  using Chosen = std::function<void(const std::string& name)>;
  using Row = std::function<void(std::uint32_t row, std::vector<SheetCell>& cells)>;

  // `chosen` is told the sheet once it is known, before `row` is given its
  // rows (from its first, blank ones left out).
  SheetChoice(const SourceOptions& options, Chosen chosen, Row row);

  // The visitor to read the workbook with.
  SheetVisitor Visitor();
  // After the reading: SourceError listing every sheet, with what to do,
  // when none was chosen.
  void Finish() const;

 private:
  void Names(const std::vector<std::string>& names);
  SheetAction Begin(std::size_t index);
  bool Take(std::uint32_t row, std::vector<SheetCell>& cells);
  bool IsHeader(std::uint32_t row, const std::vector<SheetCell>& cells) const;
  void Choose();
  void SawHeader(const std::vector<SheetCell>& cells);

  SourceOptions options_;
  Chosen chosen_;
  Row row_;
  std::vector<std::string> names_;
  std::vector<std::string> first_rows_;  // each sheet's first row with a value, as shown
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::size_t fixed_ = kNone;    // the sheet named, or Product
  std::size_t current_ = kNone;  // the sheet being read
  bool chosen_yet_ = false;
  bool header_seen_ = false;
  std::uint32_t width_ = kMaxSheetColumns;  // the header's, once seen
  // The rows with a value of the sheet being looked at, until its header is found.
  std::vector<std::pair<std::uint32_t, std::vector<SheetCell>>> held_;
};

}  // namespace price_list
