// The .xlsx, OpenDocument and .xls readers on any bytes: they never crash,
// end either normally or with a SourceError, give each sheet's rows in
// increasing order and never more cells than a sheet holds. Every sheet is
// read, and every other one stopped after its first row, as the sheet
// choice does. An .xlsx sheet and its shared texts read in two halves at
// once (whatever their size, here) hand on what one reading does, or the
// workbook is refused.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "price_import/sources/source_error.h"
#include "price_import/sources/spreadsheet/format_code.h"
#include "price_import/sources/spreadsheet/sheet_reader.h"

namespace {

template <class Bytes>
void Check(void (*read)(Bytes, const price_list::SheetVisitor&), const std::string& bytes) {
  std::uint32_t last_row = 0;
  std::size_t sheets = 0;
  std::size_t current = 0;
  price_list::SheetVisitor visit;
  visit.names = [&](const std::vector<std::string>& names) { sheets = names.size(); };
  visit.sheet = [&](std::size_t index) {
    if (index >= sheets) std::abort();
    current = index;
    last_row = 0;
    return price_list::SheetAction::kRead;
  };
  visit.row = [&](std::uint32_t row, std::vector<price_list::SheetCell>& cells) {
    if (row <= last_row || row > price_list::kMaxSheetRows) std::abort();
    if (cells.size() > price_list::kMaxSheetColumns) std::abort();
    last_row = row;
    return current % 2 == 0;
  };
  try {
    read(bytes, visit);
  } catch (const price_list::SourceError&) {
  }
}

// What a reading of an .xlsx hands on (sheets, rows, the cells of the
// columns wanted, notes), as text, and whether it ended in a SourceError.
// As the sheet choice does, the visitor narrows the columns it wants once,
// here at a sheet's second row.
std::pair<std::string, bool> Reading(std::string_view bytes, std::size_t halves_from) {
  std::string log;
  price_list::SheetVisitor visit;
  std::size_t current = 0;
  std::size_t rows = 0;
  std::uint32_t width = price_list::kMaxSheetColumns;
  visit.width = &width;
  visit.sheet = [&](std::size_t index) {
    current = index;
    rows = 0;
    width = price_list::kMaxSheetColumns;
    log += "sheet " + std::to_string(index) + "\n";
    return price_list::SheetAction::kRead;
  };
  visit.row = [&](std::uint32_t row, std::vector<price_list::SheetCell>& cells) {
    log += "row " + std::to_string(row) + ":";
    for (std::size_t c = 0; c < cells.size() && c < width; ++c) {
      log += " [" + cells[c].text + "|" + cells[c].problem + "]";
    }
    log += "\n";
    if (++rows == 2) width = 3;
    return current % 2 == 0;
  };
  visit.unfollowed = [&](const std::string& format) { log += "format " + format + "\n"; };
  try {
    price_list::ReadXlsxSheets(bytes, visit, halves_from);
  } catch (const price_list::SourceError&) {
    return {log, true};
  }
  return {log, false};
}

// The number format engine on the input's first bytes as a code (the
// readers hand it every code a file holds): it never crashes and shows any
// number, also the largest and smallest doubles, in a bounded text.
void CheckFormatCode(const std::string& bytes) {
  const price_list::FormatCode code(std::string_view(bytes).substr(0, 128));
  for (const double value : {0.0, -1234.567, 0.5, 1e308, -5e-324, 46146.57291666, 1e15}) {
    if (code.Show(value).size() > 1024) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // (The readers take their text as a std::string, as the import gives it.)
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  CheckFormatCode(bytes);
  Check<std::string_view>(
      [](std::string_view zip, const price_list::SheetVisitor& visit) {
        price_list::ReadXlsxSheets(zip, visit);
      },
      bytes);
  // A sheet and its shared texts read in two halves at once (here whatever
  // their size) hand on what one reading does, or are refused.
  const auto whole = Reading(bytes, SIZE_MAX);
  const auto halves = Reading(bytes, 0);
  if (!halves.second && (whole.second || whole.first != halves.first)) std::abort();
  Check<std::string_view>(price_list::ReadOdsSheets, bytes);
  Check<const std::string&>(price_list::ReadFlatOdsSheets, bytes);
  Check<std::string_view>(price_list::ReadXlsSheets, bytes);
  return 0;
}
