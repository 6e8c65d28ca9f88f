// A header's cells as names, and names as they are compared with the names
// suppliers write (column_names.h).
#include <array>
#include <string>
#include <string_view>

#include "price_import/sources/column_names.h"
#include "text/text_fold.h"

namespace price_list {

namespace {

// Latin letters with accents, U+00C0 to U+017F, as the letters without them
// ("" for a sign that is no letter, such as U+00D7).
constexpr std::array<const char*, 0x180 - 0xC0> kUnaccented = {
    "a", "a", "a",  "a",  "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i",  "i",   // C0
    "d", "n", "o",  "o",  "o", "o", "o",  "",  "o", "u", "u", "u", "u", "y", "th", "ss",  // D0
    "a", "a", "a",  "a",  "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i",  "i",   // E0
    "d", "n", "o",  "o",  "o", "o", "o",  "",  "o", "u", "u", "u", "u", "y", "th", "y",   // F0
    "a", "a", "a",  "a",  "a", "a", "c",  "c", "c", "c", "c", "c", "c", "c", "d",  "d",   // 100
    "d", "d", "e",  "e",  "e", "e", "e",  "e", "e", "e", "e", "e", "g", "g", "g",  "g",   // 110
    "g", "g", "g",  "g",  "h", "h", "h",  "h", "i", "i", "i", "i", "i", "i", "i",  "i",   // 120
    "i", "i", "ij", "ij", "j", "j", "k",  "k", "k", "l", "l", "l", "l", "l", "l",  "l",   // 130
    "l", "l", "l",  "n",  "n", "n", "n",  "n", "n", "n", "n", "n", "o", "o", "o",  "o",   // 140
    "o", "o", "oe", "oe", "r", "r", "r",  "r", "r", "r", "s", "s", "s", "s", "s",  "s",   // 150
    "s", "s", "t",  "t",  "t", "t", "t",  "t", "u", "u", "u", "u", "u", "u", "u",  "u",   // 160
    "u", "u", "u",  "u",  "w", "w", "y",  "y", "y", "z", "z", "z", "z", "z", "z",  "s",   // 170
};

}  // namespace

std::string HeaderName(std::string_view cell) {
  std::string name;
  bool line_break = false;
  for (const char c : cell) {
    if (c == '\r' || c == '\n') {
      line_break = true;
      continue;
    }
    if (line_break && !name.empty()) name.push_back(' ');
    line_break = false;
    name.push_back(c);
  }
  const std::size_t first = name.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return name.substr(first, name.find_last_not_of(" \t") - first + 1);
}

std::string NormalizedColumnName(std::string_view name) {
  std::string normalized;
  int bracket = 0;  // inside ( ) or [ ]: a currency, a unit, a remark
  for (std::size_t i = 0; i < name.size();) {
    const text::Utf8Char ch = text::DecodeUtf8(name, i);
    i += ch.length;
    const char32_t c = text::FoldCodePoint(ch.code_point);
    if (c == U'(' || c == U'[') {
      ++bracket;
    } else if ((c == U')' || c == U']') && bracket > 0) {
      --bracket;
    } else if (bracket > 0) {
      continue;
    } else if ((c >= U'a' && c <= U'z') || (c >= U'0' && c <= U'9')) {
      normalized.push_back(static_cast<char>(c));
    } else if (c >= 0xC0 && c < 0x180) {
      normalized += kUnaccented[c - 0xC0];
    } else if (c >= 0x180) {
      text::AppendUtf8(normalized, c);  // another script's letters, as they are
    }
  }
  return normalized;
}

}  // namespace price_list
