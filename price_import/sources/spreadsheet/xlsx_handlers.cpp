/*
 * Turns OOXML text escapes into characters, and references such as "AB12" into a 0-based column
 * and a row.
 */
#include "price_import/sources/spreadsheet/xlsx_handlers.h"

namespace price_list::xlsx {

std::string DecodeEscapes(std::string text) {
  std::size_t at = text.find("_x");
  if (at == std::string::npos) return text;
  std::string out;
  std::size_t from = 0;
  for (; at != std::string::npos; at = text.find("_x", at + 1)) {
    // A match needs four hex digits followed by '_'. A match inside an escape already decoded is
    // skipped, so "_x005F_x0041_" gives "_x0041_".
    if (at < from || at + 7 > text.size() || text[at + 6] != '_') continue;
    unsigned value = 0;
    const char* digits = text.data() + at + 2;
    if (std::from_chars(digits, digits + 4, value, 16).ptr != digits + 4) continue;
    out.append(text, from, at - from);
    AppendUtf16Unit(out, static_cast<std::uint16_t>(value));  // four hex digits
    from = at + 7;
  }
  out.append(text, from, std::string::npos);
  return out;
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> ParseReference(std::string_view ref) {
  std::uint64_t column = 0;
  std::size_t i = 0;
  // Letters count in base 26 from A=1, so "AB" is 28, which is column 27. Stopping once the value
  // passes kMaxSheetColumns keeps it from overflowing.
  for (; i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z' && column <= kMaxSheetColumns; ++i) {
    column = column * 26 + static_cast<std::uint64_t>(ref[i] - 'A' + 1);
  }
  if (i == 0 || column > kMaxSheetColumns) return std::nullopt;
  const auto row = ParseNumber<std::uint32_t>(ref.substr(i));
  if (!row || *row == 0 || *row > kMaxSheetRows) return std::nullopt;
  return std::make_pair(static_cast<std::uint32_t>(column - 1), *row);
}

}  // namespace price_list::xlsx
