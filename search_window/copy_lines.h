#pragma once

#include <string>
#include <string_view>

// The fixed-width line Copy puts on the clipboard for one results row.
namespace search_window {

// Positions count characters (not bytes) from 1:
//   1-12  the row's text, cut or filled with blanks to 12
//   13    a blank
//   14-23 the price, right-aligned in 10 (a longer one keeps its first 10)
//   24-25 two blanks
//   26-   the description cell in full, then CR LF
// "    AB-1234", "12.50", "  Hex nut" ->
//   "    AB-1234        12.50    Hex nut\r\n"   (36 characters)
std::string CopyLine(std::string_view row_text, std::string_view price,
                     std::string_view description);

}  // namespace search_window
