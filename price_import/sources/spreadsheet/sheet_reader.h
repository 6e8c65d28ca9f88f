#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Reading the worksheets of a spreadsheet file, row by row, each cell as the
// text the sheet shows (cell_text.h). The readers parse untrusted files:
// they run in the import's limited child process (spreadsheet_source.cpp)
// and raise SourceError for what they find damaged.
namespace price_list {

struct NumberFormat;

struct SheetCell {
  std::string text;  // as the sheet shows it
  // A number's text by the price rule (cell_text.h) where the sheet shows
  // it otherwise: "1234.50" for "$1,234.50"; "" where `text` is both.
  std::string price;
  // Why the cell has no text to import ("" when it has): a formula whose
  // value was never saved, an error value such as #N/A.
  std::string problem;
};

// What a reader hands on, sheet by sheet in the workbook's order: every
// worksheet's name first, then for each sheet whether it is wanted, then its
// rows, each with its number (from 1) and its cells from column A (cells
// after the last one with a value may be missing).
enum class SheetAction { kRead, kSkip, kStop };

struct SheetVisitor {
  std::function<void(const std::vector<std::string>& names)> names =
      [](const std::vector<std::string>& /*names*/) {};
  // Sheet `index` (in `names`) begins: read its rows, pass over it, or stop
  // reading the workbook.
  std::function<SheetAction(std::size_t index)> sheet = [](std::size_t /*index*/) {
    return SheetAction::kRead;
  };
  // False when no more rows of this sheet are wanted.
  std::function<bool(std::uint32_t row, std::vector<SheetCell>& cells)> row;
  // How many rows the sheet being read says it has, where it says so (for
  // progress).
  std::function<void(std::uint32_t rows)> size = [](std::uint32_t /*rows*/) {};
  // A number of the sheet being read is shown as General because its format
  // is one this program does not follow (NumberFormat::unfollowed).
  std::function<void(const std::string& format)> unfollowed = [](const std::string& /*format*/) {};
  // How many columns of a row are wanted, from A, once the visitor knows
  // (the header's width); nullptr for all. A cell past them costs nothing.
  const std::uint32_t* width = nullptr;
  bool Wanted(std::uint64_t column) const { return width == nullptr || column < *width; }
};

// The largest sheet the formats allow; a file claiming more is damaged.
inline constexpr std::uint32_t kMaxSheetRows = 1'048'576;
inline constexpr std::uint32_t kMaxSheetColumns = 16'384;

// Appends the UTF-8 of one UTF-16 code unit (the formats' escapes and
// UTF-16 texts give one at a time); '?' for a surrogate half.
void AppendUtf16Unit(std::string& text, std::uint16_t unit);

// A number cell: its text as `format` shows it and, where that is not how a
// price is written, its price text.
void PutNumber(SheetCell& cell, double value, const NumberFormat& format, bool date1904);

// "C12" for column 2 (from 0) of row 12.
std::string CellName(std::uint32_t column, std::uint32_t row);

// Whether a zip file is an OpenDocument package (it has content.xml and no
// list of content types, which an Office Open XML package has).
bool IsOpenDocumentPackage(std::string_view zip);

// Each reads a workbook's worksheets as `visit` asks. An .xlsx sheet, and
// its shared texts, whose XML is `halves_from` bytes or more is read in two
// halves at once.
inline constexpr std::size_t kSheetHalvesFrom = std::size_t{2} << 20U;
void ReadXlsxSheets(std::string_view zip, const SheetVisitor& visit,
                    std::size_t halves_from = kSheetHalvesFrom);
// An OpenDocument spreadsheet: an .ods (zip) or a flat .fods (XML).
void ReadOdsSheets(std::string_view zip, const SheetVisitor& visit);
void ReadFlatOdsSheets(const std::string& xml, const SheetVisitor& visit);
// An Excel 97-2003 (BIFF8) .xls file.
void ReadXlsSheets(std::string_view file, const SheetVisitor& visit);

}  // namespace price_list
