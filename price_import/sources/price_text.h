#pragma once

#include <optional>
#include <string>
#include <string_view>

// A price typed as text (a CSV's, or one an earlier import stored), read as
// the number it stands for, so that every source gives a price as a
// spreadsheet's is stored: digits with a decimal point.
//   "12,50"  "1.231,92"  "1 231,92"  "€ 12,50"  "-3,5"  -> decimal comma
//   "12.50"  "1,231.92"  "$12.50"    "1'231.92"         -> decimal point
//   "12"  "1.234"  "1,234"                             -> the text does not tell
// A grouping separator sits between groups of three digits; a currency sign
// (€ $ £ ¥, or EUR USD GBP CHF) before or after the number is left out.
namespace price_list {

struct PriceText {
  std::string plain;  // "1231.92"; the decimals as typed
  // The decimal separator the text shows it uses ('.' or ','), or 0 where
  // it does not tell (no separator, or one with three digits after it).
  char tells = 0;
};

// `text` read with `decimal` ('.' or ','; 0 for the one the text tells, or
// else '.'); nullopt for a text that is no number so written ("on request",
// "12.50" with a decimal comma).
std::optional<PriceText> ReadPriceText(std::string_view text, char decimal);

// The number a stored price stands for, for comparing prices: "1.231,92"
// and "1231.92" are the same. nullopt for no number.
std::optional<double> PriceValue(std::string_view text);

}  // namespace price_list
