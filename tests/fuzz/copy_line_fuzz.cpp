// The fixed-width line Copy makes, checked against its layout for any texts.
// Input: row text, NUL, price, NUL, description.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "product_db/text_fold.h"
#include "search_window/copy_lines.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t a = input.find('\0');
  const std::size_t b = a == std::string_view::npos ? a : input.find('\0', a + 1);
  const std::string_view text = input.substr(0, a);
  const std::string_view price = a == std::string_view::npos ? "" : input.substr(a + 1, b - a - 1);
  const std::string_view description = b == std::string_view::npos ? "" : input.substr(b + 1);

  const std::string line = search_window::CopyLine(text, price, description);
  const auto chars = [](std::string_view s) { return product_db::CountCharacters(s); };
  // Ends with the description in full and CR LF; before it exactly 25 characters.
  const std::string tail = std::string("  ") + std::string(description) + "\r\n";
  if (line.size() < tail.size() || line.compare(line.size() - tail.size(), tail.size(), tail) != 0)
    std::abort();
  const std::string_view head = std::string_view(line).substr(0, line.size() - tail.size());
  if (chars(head) != 23) std::abort();
  // Position 13 is a blank; the row text's first characters lead the line.
  std::size_t at = 0;
  for (int i = 0; i < 12; ++i) at += product_db::DecodeUtf8(head, at).length;
  if (head[at] != ' ') std::abort();
  if (chars(text) <= 12 && !line.starts_with(text)) std::abort();
  if (chars(price) <= 10 && !head.ends_with(price)) std::abort();
  return 0;
}
