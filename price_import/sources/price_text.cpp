#include "price_import/sources/price_text.h"

#include <array>
#include <cmath>
#include <cstdlib>

namespace price_list {

namespace {

// Signs a price may be written with, before or after its number.
constexpr std::array<std::string_view, 8> kCurrencies = {"€",   "$",   "£",   "¥",
                                                         "EUR", "USD", "GBP", "CHF"};
// Blanks: a space, a no-break space, a narrow no-break space (French
// grouping), a tab.
constexpr std::array<std::string_view, 4> kBlanks = {" ", "\u00a0", "\u202f", "\t"};

bool TakeFront(std::string_view& text, std::string_view piece) {
  if (!text.starts_with(piece)) return false;
  text.remove_prefix(piece.size());
  return true;
}

bool TakeBack(std::string_view& text, std::string_view piece) {
  if (!text.ends_with(piece)) return false;
  text.remove_suffix(piece.size());
  return true;
}

void TrimBlanks(std::string_view& text) {
  for (bool again = true; again;) {
    again = false;
    for (const std::string_view blank : kBlanks) again = TakeFront(text, blank) || again;
    for (const std::string_view blank : kBlanks) again = TakeBack(text, blank) || again;
  }
}

bool TakeCurrency(std::string_view& text) {
  for (const std::string_view sign : kCurrencies) {
    if (TakeFront(text, sign) || TakeBack(text, sign)) {
      TrimBlanks(text);
      return true;
    }
  }
  return false;
}

bool TakeSign(std::string_view& text, bool& negative) {
  if (TakeFront(text, "-")) {
    negative = !negative;
  } else if (!TakeFront(text, "+")) {
    return false;
  }
  TrimBlanks(text);
  return true;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The whole part's digits from groups of three between separators of one
// kind ("1.231" -> "1231"), or nullopt where they are not so grouped.
std::optional<std::string> Ungrouped(std::string_view whole) {
  std::string digits;
  std::size_t group = 0;  // digits in the group being read
  std::string_view separator;
  bool grouped = false;
  while (!whole.empty()) {
    if (IsDigit(whole.front())) {
      digits += whole.front();
      whole.remove_prefix(1);
      ++group;
      continue;
    }
    std::string_view here;
    for (const std::string_view s : {std::string_view("."), std::string_view(","),
                                     std::string_view("'"), kBlanks[0], kBlanks[1], kBlanks[2]}) {
      if (whole.starts_with(s)) here = s;
    }
    if (here.empty() || (grouped && here != separator)) return std::nullopt;
    if (group == 0 || (grouped ? group != 3 : group > 3)) return std::nullopt;
    separator = here;
    grouped = true;
    group = 0;
    whole.remove_prefix(here.size());
  }
  if (digits.empty() || (grouped && group != 3)) return std::nullopt;
  return digits;
}

}  // namespace

std::optional<PriceText> ReadPriceText(std::string_view text, char decimal) {
  TrimBlanks(text);
  bool negative = false;
  TakeSign(text, negative);
  if (TakeCurrency(text)) TakeSign(text, negative);
  if (text.empty() || !IsDigit(text.front()) || !IsDigit(text.back())) return std::nullopt;
  PriceText price;
  // The last '.' or ',' is the decimal separator when the text says so: the
  // other one is also in it, or it has other than three digits after it.
  const std::size_t last = text.find_last_of(".,");
  char mark = 0;  // the decimal separator as read
  if (last != std::string_view::npos) {
    const char c = text[last];
    const char other = c == '.' ? ',' : '.';
    const std::size_t after = text.size() - last - 1;
    const bool both = text.find(other) != std::string_view::npos;
    const bool once = text.find(c) == last;
    if (both || (once && after != 3)) {
      price.tells = c;
    } else if (!once) {
      price.tells = other;  // "1.234.567": '.' groups
    }
    const char reading = decimal != 0 ? decimal : price.tells != 0 ? price.tells : '.';
    if (price.tells != 0 && decimal != 0 && price.tells != decimal) return std::nullopt;
    if (c == reading) mark = c;
  }
  const std::size_t point = mark != 0 ? last : text.size();
  const auto whole = Ungrouped(text.substr(0, point));
  if (!whole) return std::nullopt;
  std::string decimals;
  for (const char c : text.substr(std::min(point + 1, text.size()))) {
    if (!IsDigit(c)) return std::nullopt;
    decimals += c;
  }
  price.plain = (negative ? "-" : "") + *whole + (decimals.empty() ? "" : "." + decimals);
  return price;
}

std::optional<double> PriceValue(std::string_view text) {
  const auto price = ReadPriceText(text, 0);
  if (!price) return std::nullopt;
  const double value = std::strtod(price->plain.c_str(), nullptr);
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace price_list
