#include "search_window/copy_lines.h"

#include "product_db/text_fold.h"

namespace search_window {

namespace {

constexpr std::size_t kRowTextWidth = 12;
constexpr std::size_t kPriceWidth = 10;

// The first `characters` characters of `text` and how many there were.
std::pair<std::string_view, std::size_t> Head(std::string_view text, std::size_t characters) {
  std::size_t bytes = 0;
  std::size_t count = 0;
  while (bytes < text.size() && count < characters) {
    bytes += product_db::DecodeUtf8(text, bytes).length;
    ++count;
  }
  return {text.substr(0, bytes), count};
}

}  // namespace

std::string CopyLine(std::string_view row_text, std::string_view price,
                     std::string_view description) {
  const auto [text_head, text_chars] = Head(row_text, kRowTextWidth);
  const auto [price_head, price_chars] = Head(price, kPriceWidth);
  std::string line;
  line.reserve(kRowTextWidth + 1 + kPriceWidth + 2 + description.size() + 2);
  line += text_head;
  line.append(kRowTextWidth - text_chars, ' ');
  line += ' ';
  line.append(kPriceWidth - price_chars, ' ');
  line += price_head;
  line += "  ";
  line += description;
  line += "\r\n";
  return line;
}

}  // namespace search_window
