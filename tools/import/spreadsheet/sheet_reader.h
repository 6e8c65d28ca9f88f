#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Reading one worksheet of a spreadsheet file, row by row, each cell as the
// text the sheet shows (cell_text.h). The readers parse untrusted files:
// they run in the import's limited child process (spreadsheet_source.cpp)
// and raise SourceError for what they find damaged.
namespace price_list {

struct SheetCell {
  std::string text;
  // Why the cell has no text to import ("" when it has): a formula whose
  // value was never saved, an error value such as #N/A.
  std::string problem;
};

// A row of the sheet: its number (from 1) and its cells from column A;
// cells after the last one with a value may be missing.
using SheetRowSink = std::function<void(std::uint32_t row, std::vector<SheetCell>& cells)>;

// What a reader hands on: the chosen sheet's name, before its rows; the
// rows; and the sheet's size where the file gives it.
struct SheetVisitor {
  std::function<void(const std::string& name)> sheet;
  SheetRowSink row;
  // How many rows the sheet says it has, where it says so (for progress).
  std::function<void(std::uint32_t rows)> size = [](std::uint32_t /*rows*/) {};
};

// The largest sheet the formats allow; a file claiming more is damaged.
inline constexpr std::uint32_t kMaxSheetRows = 1'048'576;
inline constexpr std::uint32_t kMaxSheetColumns = 16'384;

// The sheet to read among `names`: the one named `wanted` (SourceError
// listing the names when there is none), else the one named Product
// (ignoring case), else the first.
std::size_t ChooseSheet(const std::vector<std::string>& names, const std::string& wanted);

// Appends the UTF-8 of one UTF-16 code unit (the formats' escapes and
// UTF-16 texts give one at a time); '?' for a surrogate half.
void AppendUtf16Unit(std::string& text, std::uint16_t unit);

// "C12" for column 2 (from 0) of row 12.
std::string CellName(std::uint32_t column, std::uint32_t row);

// Whether a zip file is an OpenDocument package (it has content.xml and no
// list of content types, which an Office Open XML package has).
bool IsOpenDocumentPackage(std::string_view zip);

// Each reads the chosen sheet and hands its name and rows to `visit`.
void ReadXlsxSheet(std::string_view zip, const std::string& wanted, const SheetVisitor& visit);
// An OpenDocument spreadsheet: an .ods (zip) or a flat .fods (XML).
void ReadOdsSheet(std::string_view zip, const std::string& wanted, const SheetVisitor& visit);
void ReadFlatOdsSheet(const std::string& xml, const std::string& wanted, const SheetVisitor& visit);
// An Excel 97-2003 .xls file (through libfreexl, which reads from a path).
void ReadXlsSheet(const std::string& path, const std::string& wanted, const SheetVisitor& visit);

}  // namespace price_list
