// One worksheet of an Excel 97-2003 workbook, through libfreexl, which
// gives text in UTF-8 and dates as ISO text; numbers take the format the
// workbook gives their cell (xls_formats.h), which libfreexl does not give.
#include <freexl.h>

#include <fstream>
#include <iterator>
#include <memory>

#include "tools/import/delimited_reader.h"
#include "tools/import/spreadsheet/cell_text.h"
#include "tools/import/spreadsheet/sheet_reader.h"
#include "tools/import/spreadsheet/xls_formats.h"

namespace price_list {

namespace {

// Deleter for the unique_ptr, so the workbook handle is closed on every way out of ReadXlsSheet,
// throws included.
struct CloseWorkbook {
  void operator()(const void* handle) const { freexl_close(handle); }
};

constexpr int kProtected = 1;  // not a libfreexl code: its own are negative

// Gives the reason that a SourceError carries for a libfreexl code or kProtected; any code not
// named falls to the default, which shows the number.
std::string Why(int code) {
  switch (code) {
    case kProtected:
      return "it is protected with a password (save it without one)";
    case FREEXL_INSUFFICIENT_MEMORY:
      return "it needs more memory than the reader has";
    case FREEXL_INVALID_CHARACTER:
    case FREEXL_UNSUPPORTED_CHARSET:
      return "its text is in a character set the reader does not know (save it as .xlsx)";
    default:
      return "it is damaged or not an Excel 97-2003 workbook (error " + std::to_string(code) + ")";
  }
}

}  // namespace

void ReadXlsSheet(const std::string& path, const std::string& wanted, const SheetVisitor& visit) {
  const void* raw = nullptr;
  const int opened = freexl_open(path.c_str(), &raw);
  // The handle is owned before `opened` is checked, so a handle left by a failed open is closed as
  // well; unique_ptr does not call the deleter on a null handle.
  const std::unique_ptr<const void, CloseWorkbook> workbook(raw);
  if (opened != FREEXL_OK) throw SourceError(Why(opened));
  unsigned int password_mode = 0;
  if (freexl_get_info(raw, FREEXL_BIFF_PASSWORD, &password_mode) == FREEXL_OK &&
      password_mode == FREEXL_BIFF_OBFUSCATED) {
    throw SourceError(Why(kProtected));
  }
  unsigned int sheets = 0;
  if (freexl_get_info(raw, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK) {
    throw SourceError(Why(FREEXL_BIFF_ILLEGAL_SHEET_INDEX));
  }
  std::vector<std::string> names;
  // The cap of 0xFFFF stops the unsigned short index from wrapping on a huge sheet count.
  for (unsigned short i = 0; i < sheets && i < 0xFFFF; ++i) {
    const char* name = nullptr;
    if (freexl_get_worksheet_name(raw, i, &name) != FREEXL_OK || name == nullptr) {
      throw SourceError(Why(FREEXL_BIFF_ILLEGAL_SHEET_INDEX));
    }
    names.emplace_back(name);
  }
  // The index serves both as the position in `names` and as the sheet number libfreexl selects.
  const std::size_t chosen = ChooseSheet(names, wanted);
  unsigned int rows = 0;
  unsigned short columns = 0;
  int status = freexl_select_active_worksheet(raw, static_cast<unsigned short>(chosen));
  if (status == FREEXL_OK) status = freexl_worksheet_dimensions(raw, &rows, &columns);
  if (status != FREEXL_OK) throw SourceError(Why(status));
  // A sheet beyond the row or column limits is refused before the visitor hears of it.
  if (rows > kMaxSheetRows || columns > kMaxSheetColumns) throw SourceError(Why(status));

  // The whole file is read again as bytes, because XlsFormats parses the workbook's records itself
  // to find each cell's number format.
  std::ifstream in(path, std::ios::binary);
  const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const XlsFormats formats(file, names[chosen]);
  // The visitor is called in this order: the sheet's name, the row count, then each row.
  visit.sheet(names[chosen]);
  visit.size(rows);
  std::vector<SheetCell> cells;
  for (unsigned int r = 0; r < rows; ++r) {
    // Each row starts from empty cells, so a NULL cell, which takes the default case, ends with
    // empty text.
    cells.assign(columns, SheetCell{});
    for (unsigned short c = 0; c < columns; ++c) {
      FreeXL_CellValue value{};
      status = freexl_get_cell_value(raw, r, c, &value);
      if (status != FREEXL_OK) throw SourceError(Why(status));
      switch (value.type) {
        case FREEXL_CELL_INT:
          // Integers go through the same NumberText as doubles, so the cell's format and the
          // workbook's 1904 setting apply to them too.
          cells[c].text = NumberText(static_cast<double>(value.value.int_value), formats.Of(r, c),
                                     formats.Date1904());
          break;
        case FREEXL_CELL_DOUBLE:
          cells[c].text =
              NumberText(value.value.double_value, formats.Of(r, c), formats.Date1904());
          break;
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT:
        case FREEXL_CELL_DATE:
        case FREEXL_CELL_DATETIME:
        case FREEXL_CELL_TIME:
          // A null text pointer becomes empty text, which ReadSheet treats as no value.
          cells[c].text = value.value.text_value != nullptr ? value.value.text_value : "";
          break;
        default:
          break;  // FREEXL_CELL_NULL
      }
    }
    // Rows are numbered from 1, so r = 0 is passed as 1.
    visit.row(r + 1, cells);
  }
}

}  // namespace price_list
