/*
 * Lays out the fixed-width lines that Copy puts on the clipboard. Every row goes through
 * CopyLayout::Measure first, which widens the text and price fields to the longest row and counts
 * the bytes beyond the padding. Bytes then gives the size to reserve, and AppendLine writes each
 * line with the shared widths. CopyLine runs that order for a single row, and CopiedRows reads the
 * selected rows first.
 */
#include "search_window/copy_lines.h"

#include <algorithm>

#include "base/two_halves.h"
#include "text/text_fold.h"

namespace search_window {

namespace {
constexpr std::size_t kLineFrame = 1 + 2 + 2;  // blank, two blanks, CR LF
}  // namespace

void CopyLayout::Measure(std::string_view row_text, std::string_view price,
                         std::string_view description) {
  const std::size_t text_chars = text::CountCharacters(row_text);
  const std::size_t price_chars = text::CountCharacters(price);
  row_text_width_ = std::max(row_text_width_, text_chars);
  price_width_ = std::max(price_width_, price_chars);
  // Counts the bytes that the field widths miss: each text's bytes beyond one per character, plus
  // the whole description, which is never padded.
  text_bytes_ += (row_text.size() - text_chars) + (price.size() - price_chars) + description.size();
  ++rows_;
}

std::size_t CopyLayout::Bytes() const {
  // Worked example with one row "    AB-1234", "12.50", "  Hex nut": 1 × (12 + 10 + 5) + 9 = 36
  // bytes.
  return rows_ * (row_text_width_ + price_width_ + kLineFrame) + text_bytes_;
}

void CopyLayout::AppendLine(std::string& out, std::string_view row_text, std::string_view price,
                            std::string_view description) const {
  // Measured rows never exceed the widths; a row that was not measured is
  // laid out as wide as it needs.
  const std::size_t text_chars = text::CountCharacters(row_text);
  const std::size_t price_chars = text::CountCharacters(price);
  out += row_text;
  // std::min keeps the subtraction from wrapping when an unmeasured row is wider; that row gets no
  // padding.
  out.append(row_text_width_ - std::min(text_chars, row_text_width_), ' ');
  out += ' ';
  out.append(price_width_ - std::min(price_chars, price_width_), ' ');
  out += price;
  out += "  ";
  out += description;
  out += "\r\n";
}

std::string CopyLine(std::string_view row_text, std::string_view price,
                     std::string_view description) {
  CopyLayout layout;
  layout.Measure(row_text, price, description);
  std::string line;
  line.reserve(layout.Bytes());
  layout.AppendLine(line, row_text, price, description);
  return line;
}

std::vector<toolkit::ListRow> CopiedRows(const toolkit::ListItems& items,
                                         const std::vector<std::size_t>& selected) {
  constexpr std::size_t kRowsForTwoThreads = 20'000;
  std::vector<toolkit::ListRow> rows(selected.size());
  const auto read = [&](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) rows[i] = items.Row(selected[i]);
  };
  // Below 20,000 rows, the rows are read on this thread alone.
  if (selected.size() < kRowsForTwoThreads) {
    read(0, selected.size());
    return rows;
  }
  // A failure (no memory for a row) is raised here, from either half.
  base::InTwoHalves(selected.size(), read);
  return rows;
}

}  // namespace search_window
