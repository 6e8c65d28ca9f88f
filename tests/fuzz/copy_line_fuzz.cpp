// The lines of one Copy, checked against their layout for any texts.
// Input: two rows, each row text, NUL, price, NUL, description, separated by NUL.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "search_window/copy_lines.h"
#include "text/text_fold.h"

namespace {

struct Row {
  std::string_view text, price, description;
};

std::array<Row, 2> Split(std::string_view input) {
  std::array<std::string_view, 6> parts{};
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::size_t end = i + 1 < parts.size() ? input.find('\0') : std::string_view::npos;
    parts[i] = input.substr(0, end);
    input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
  }
  return {Row{parts[0], parts[1], parts[2]}, Row{parts[3], parts[4], parts[5]}};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::array<Row, 2> rows =
      Split(std::string_view(reinterpret_cast<const char*>(data), size));
  const auto chars = [](std::string_view s) { return text::CountCharacters(s); };

  search_window::CopyLayout layout;
  for (const Row& row : rows) layout.Measure(row.text, row.price, row.description);
  std::string text;
  for (const Row& row : rows) layout.AppendLine(text, row.text, row.price, row.description);
  if (text.size() != layout.Bytes()) std::abort();

  // Both lines share the widths: at least the designed ones, and wide enough
  // for every value in full.
  const std::size_t text_width =
      std::max({std::size_t{12}, chars(rows[0].text), chars(rows[1].text)});
  const std::size_t price_width =
      std::max({std::size_t{10}, chars(rows[0].price), chars(rows[1].price)});
  std::string_view rest = text;
  for (const Row& row : rows) {
    const std::string tail = "  " + std::string(row.description) + "\r\n";
    // The description may hold CR LF itself: the line is as long as its parts say.
    std::size_t head_bytes = 0;
    for (std::size_t c = 0; c < text_width + 1 + price_width && head_bytes < rest.size(); ++c)
      head_bytes += text::DecodeUtf8(rest, head_bytes).length;
    const std::string_view head = rest.substr(0, head_bytes);
    if (chars(head) != text_width + 1 + price_width) std::abort();
    if (rest.substr(head_bytes, tail.size()) != tail) std::abort();
    if (!head.starts_with(row.text) || !head.ends_with(row.price)) std::abort();
    std::size_t at = 0;
    for (std::size_t c = 0; c < text_width; ++c) at += text::DecodeUtf8(head, at).length;
    if (head[at] != ' ') std::abort();
    rest = rest.substr(head_bytes + tail.size());
  }
  if (!rest.empty()) std::abort();
  return 0;
}
