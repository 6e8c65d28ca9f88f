#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/controls.h"

// The fixed-width lines Copy puts on the clipboard, one per results row.
namespace search_window {

// Positions count characters (not bytes) from 1; with the designed widths:
//   1-12  the row's text, filled with blanks to 12
//   13    a blank
//   14-23 the price, right-aligned in 10
//   24-25 two blanks
//   26-   the description cell in full, then CR LF
// "    AB-1234", "12.50", "  Hex nut" ->
//   "    AB-1234       12.50    Hex nut\r\n"   (36 characters)
//
// A pasted value is never cut: when a row's text or price is longer than its
// field, both fields of every line of that one Copy grow to the longest, so
// the lines stay aligned with each other. Rows that fit give the designed text.
class CopyLayout {
 public:
  static constexpr std::size_t kRowTextWidth = 12;
  static constexpr std::size_t kPriceWidth = 10;

  // Takes one row into account; every row to be copied is measured first.
  void Measure(std::string_view row_text, std::string_view price, std::string_view description);
  // The bytes of all the lines measured.
  std::size_t Bytes() const;
  // Appends one row's line with the widths of every row measured.
  void AppendLine(std::string& out, std::string_view row_text, std::string_view price,
                  std::string_view description) const;

 private:
  std::size_t row_text_width_ = kRowTextWidth;
  std::size_t price_width_ = kPriceWidth;
  std::size_t rows_ = 0;
  std::size_t text_bytes_ = 0;  // bytes of the texts beyond one per character
};

// One row's line laid out by itself.
std::string CopyLine(std::string_view row_text, std::string_view price,
                     std::string_view description);

// The texts of rows `selected` of `items`, in that order. The rows of a
// large price list lie anywhere in memory, and reading them waits on memory
// far more than it computes: a large selection is read in two halves at once.
std::vector<toolkit::ListRow> CopiedRows(const toolkit::ListItems& items,
                                         const std::vector<std::size_t>& selected);

}  // namespace search_window
