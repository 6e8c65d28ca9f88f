#include "price_import/sources/spreadsheet/sheet_reader.h"

#include "price_import/sources/spreadsheet/cell_text.h"
#include "text/text_fold.h"

namespace price_list {

void AppendUtf16Unit(std::string& text, std::uint16_t unit) {
  // A surrogate half has no UTF-8 of its own (and the text base keeps that
  // range for the bytes of damaged text).
  const bool surrogate = unit >= 0xD800 && unit <= 0xDFFF;
  text::AppendUtf8(text, surrogate ? U'?' : static_cast<char32_t>(unit));
}

void PutNumber(SheetCell& cell, double value, const NumberFormat& format, bool date1904) {
  if (format.shown) {
    cell.text = format.shown->Show(value, date1904);
    cell.price = NumberText(value, format, date1904);
    if (cell.price == cell.text) cell.price.clear();
  } else {
    cell.text = NumberText(value, format, date1904);
    cell.price.clear();
  }
}

std::string CellName(std::uint32_t column, std::uint32_t row) {
  std::string letters;
  for (std::uint32_t c = column + 1; c > 0; c = (c - 1) / 26) {
    letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
  }
  return letters + std::to_string(row);
}

}  // namespace price_list
