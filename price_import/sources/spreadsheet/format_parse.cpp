/*
 * Cuts a format code into sections and each section into typed pieces. SplitSections splits at ';'
 * outside quotes, escapes and brackets. ParseSection walks one section with ParsePiece, which
 * tries, in order: quoted text, an escape, a bracket, a number piece, a word, and finally one code
 * point of literal text. After that, MarkMinutes turns month runs next to an hour or a second into
 * minutes, and ShapeOf gives the section one shape by a fixed priority of the kinds it holds.
 */
#include <algorithm>
#include <charconv>

#include "price_import/sources/spreadsheet/format_pieces.h"
#include "text/text_fold.h"

namespace price_list::format {

namespace {

using text::AsciiLower;
using text::EqualsIgnoringAsciiCase;

std::size_t CodePointSize(std::string_view code, std::size_t at) {
  const auto lead = static_cast<unsigned char>(code[at]);
  // The UTF-8 lead byte gives the sequence length (0xE2, as for "€", gives 3). The length is cut
  // to the bytes that remain, so a cut-off sequence at the end never reads past the code.
  const std::size_t size = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  return std::min(size, code.size() - at);
}

std::size_t RunOf(std::string_view code, std::size_t at) {
  std::size_t end = at;
  while (end < code.size() && AsciiLower(code[end]) == AsciiLower(code[at])) ++end;
  return end - at;
}

void AddLiteral(std::vector<Piece>& pieces, std::string_view text) {
  if (!pieces.empty() && pieces.back().kind == Kind::kLiteral) {
    pieces.back().text += text;
  } else {
    pieces.push_back({Kind::kLiteral, std::string(text)});
  }
}

// What a [bracketed] piece is.
void AddBracket(Section& section, std::string_view inside) {
  if (inside.empty()) return;
  if (inside[0] == '$') {  // a currency and/or a locale: [$€-407]
    const std::size_t dash = inside.find('-', 1);
    // The text between '$' and the first '-' is kept as a literal and the locale after it is
    // dropped: [$€-407] gives "€". Without a dash all of the rest is kept, so [$USD] gives "USD".
    AddLiteral(section.pieces, inside.substr(1, dash == std::string_view::npos ? dash : dash - 1));
    return;
  }
  if (inside[0] == '<' || inside[0] == '>' || inside[0] == '=') {
    Condition condition;
    std::size_t at = 1;
    // The operator is one or two characters: [>=1000] gives ">=" and 1000. An operand that does
    // not parse leaves the section without a condition, and a later condition replaces an earlier
    // one.
    if (at < inside.size() && (inside[at] == '=' || inside[at] == '>')) ++at;
    condition.op = std::string(inside.substr(0, at));
    const std::string_view number = inside.substr(at);
    if (std::from_chars(number.data(), number.data() + number.size(), condition.operand).ec ==
        std::errc{}) {
      section.condition = condition;
    }
    return;
  }
  const char first = AsciiLower(inside[0]);
  // Only a bracket that holds nothing but one run of h, m or s, such as [h] or [mm], becomes an
  // elapsed-time piece, marked by the last field.
  if ((first == 'h' || first == 'm' || first == 's') && RunOf(inside, 0) == inside.size()) {
    const Kind kind = first == 'h' ? Kind::kHour : first == 'm' ? Kind::kMinute : Kind::kSecond;
    section.pieces.push_back({kind, {}, static_cast<int>(inside.size()), true});
  }
  // else a colour ([Red], [Color7]) or a calendar or numeral system: nothing shown
}

// A word of letters at `i`: General, AM/PM, A/P, a run of date or time
// letters. Returns where it ends, or `i` for none.
std::size_t ParseWord(std::string_view code, std::size_t i, std::vector<Piece>& pieces) {
  const char lower = AsciiLower(code[i]);
  if (EqualsIgnoringAsciiCase(code.substr(i, 7), "General")) {
    pieces.push_back({Kind::kGeneral});
    return i + 7;
  }
  if (EqualsIgnoringAsciiCase(code.substr(i, 5), "AM/PM")) {
    pieces.push_back({Kind::kAmPm, "AM/PM"});
    return i + 5;
  }
  if (EqualsIgnoringAsciiCase(code.substr(i, 3), "A/P")) {
    pieces.push_back({Kind::kAmPm, "a/p"});
    return i + 3;
  }
  // An m here is always a month; MarkMinutes may later make it minutes, so "h:mm" is hour, ":" and
  // then minutes.
  if (lower == 'y' || lower == 'm' || lower == 'd' || lower == 'h' || lower == 's') {
    const std::size_t run = RunOf(code, i);
    const Kind kind = lower == 'y'   ? Kind::kYear
                      : lower == 'm' ? Kind::kMonth
                      : lower == 'd' ? Kind::kDay
                      : lower == 'h' ? Kind::kHour
                                     : Kind::kSecond;
    pieces.push_back({kind, {}, static_cast<int>(run)});
    return i + run;
  }
  return i;
}

// A number's piece at `i` (a placeholder, a separator, an exponent, a
// fraction's bar). Returns where it ends, or `i` for none.
std::size_t ParseNumberPiece(std::string_view code, std::size_t i, std::vector<Piece>& pieces) {
  const char c = code[i];
  if (c == '0' || c == '#' || c == '?') {
    pieces.push_back({c == '0' ? Kind::kZero : c == '#' ? Kind::kHash : Kind::kQuestion});
    return i + 1;
  }
  // ".0" right after a seconds run is fractions of a second. All the zeros are used up but at most
  // 3 are kept: "ss.0000" gives 3.
  if (c == '.' && !pieces.empty() && pieces.back().kind == Kind::kSecond && i + 1 < code.size() &&
      code[i + 1] == '0') {
    const std::size_t zeros = RunOf(code, i + 1);
    pieces.push_back({Kind::kSubSecond, {}, static_cast<int>(std::min<std::size_t>(zeros, 3))});
    return i + 1 + zeros;
  }
  if (c == '.' || c == ',' || c == '%') {
    pieces.push_back({c == '.' ? Kind::kPoint : c == ',' ? Kind::kComma : Kind::kPercent});
    return i + 1;
  }
  // Only e followed by a sign is an exponent, and the sign is kept. A bare e is not handled by
  // either parser and becomes literal text.
  if (AsciiLower(c) == 'e' && i + 1 < code.size() && (code[i + 1] == '+' || code[i + 1] == '-')) {
    pieces.push_back({Kind::kExponent, std::string(code.substr(i, 2))});
    return i + 2;
  }
  if (c == '/') {
    pieces.push_back({Kind::kSlash});
    std::size_t end = i + 1;
    while (end < code.size() && code[end] >= '0' && code[end] <= '9') ++end;
    // A bar followed by digits that do not start with 0 takes a fixed denominator ("/16").
    // Otherwise only the bar is taken, and "?" or "0" after it parse as placeholders.
    if (end == i + 1 || code[i + 1] == '0') return i + 1;
    pieces.push_back({Kind::kDenominator, std::string(code.substr(i + 1, end - i - 1))});
    return end;
  }
  if (c == '@') {
    pieces.push_back({Kind::kText});
    return i + 1;
  }
  return i;
}

// The piece at `i`, whatever it is. Returns where it ends.
std::size_t ParsePiece(std::string_view code, std::size_t i, Section& section) {
  std::vector<Piece>& pieces = section.pieces;
  const char c = code[i];
  if (c == '"') {
    // A quote that is never closed takes all of the rest of the code, and the returned end+1 then
    // ends the section loop.
    const std::size_t end = std::min(code.find('"', i + 1), code.size());
    AddLiteral(pieces, code.substr(i + 1, end - i - 1));
    return end + 1;
  }
  if (c == '\\' || c == '_' || c == '*') {
    // A backslash makes the next code point literal, an underscore adds one blank in place of the
    // next character's width, and a star's fill character is dropped. At the end of the code there
    // is nothing to skip.
    const std::size_t size = i + 1 < code.size() ? CodePointSize(code, i + 1) : 0;
    if (c == '\\') AddLiteral(pieces, code.substr(i + 1, size));
    if (c == '_') AddLiteral(pieces, " ");
    return i + 1 + size;
  }
  if (c == '[') {
    const std::size_t end = std::min(code.find(']', i + 1), code.size());
    AddBracket(section, code.substr(i + 1, end - i - 1));
    return end + 1;
  }
  // Number pieces are tried before words. Anything neither parser takes, such as '-', ':' or '(',
  // becomes one code point of literal text.
  for (const auto parse : {ParseNumberPiece, ParseWord}) {
    const std::size_t end = parse(code, i, pieces);
    if (end != i) return end;
  }
  const std::size_t size = CodePointSize(code, i);
  AddLiteral(pieces, code.substr(i, size));
  return i + size;
}

// An m right after an hour or right before a second is the minutes.
void MarkMinutes(std::vector<Piece>& pieces) {
  // The helper finds the nearest piece that is not a literal in the given direction, so the ':' in
  // "mm:ss" is skipped. In "yyyy-mm-dd" the month's neighbours are a year and a day, so it stays a
  // month.
  const auto near = [&](std::size_t from, int step) -> const Piece* {
    for (auto j = static_cast<std::ptrdiff_t>(from) + step;
         j >= 0 && j < static_cast<std::ptrdiff_t>(pieces.size()); j += step) {
      if (pieces[static_cast<std::size_t>(j)].kind != Kind::kLiteral) {
        return &pieces[static_cast<std::size_t>(j)];
      }
    }
    return nullptr;
  };
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (pieces[i].kind != Kind::kMonth) continue;
    const Piece* before = near(i, -1);
    const Piece* after = near(i, 1);
    if ((before != nullptr && before->kind == Kind::kHour) ||
        (after != nullptr && after->kind == Kind::kSecond)) {
      pieces[i].kind = Kind::kMinute;
    }
  }
}

Shape ShapeOf(const std::vector<Piece>& pieces) {
  const auto has = [&](auto test) {
    return std::any_of(pieces.begin(), pieces.end(), [&](const Piece& p) { return test(p.kind); });
  };
  const auto is = [](Kind kind) { return [kind](Kind k) { return k == kind; }; };
  // The priority is fixed: "@" makes the section text even when it has digits. Date pieces beat
  // time pieces, so "m/d/yyyy h:mm" is a date. An exponent or a bar counts only together with
  // digits, for "0.00E+00" and "# ?/?".
  if (has(is(Kind::kText))) return Shape::kText;
  if (has(IsDate)) return Shape::kDate;
  if (has(IsTime)) return Shape::kTime;
  if (has(is(Kind::kExponent)) && has(IsDigit)) return Shape::kScientific;
  if (has(is(Kind::kSlash)) && has(IsDigit)) return Shape::kFraction;
  if (has(IsDigit)) return Shape::kNumber;
  if (has(is(Kind::kGeneral))) return Shape::kGeneral;
  return Shape::kLiterals;
}

}  // namespace

// The pieces of one section's code (no ';' outside quotes in it).
Section ParseSection(std::string_view code) {
  Section section;
  // Each ParsePiece call moves at least one byte forward, so this loop always ends.
  for (std::size_t i = 0; i < code.size();) i = ParsePiece(code, i, section);
  MarkMinutes(section.pieces);
  section.shape = ShapeOf(section.pieces);
  return section;
}

// The result always has at least one part, and the empty code gives one empty part. For example,
// "0.00;(0.00);"-"" gives three parts, while a ';' inside quotes, after an escape or inside
// brackets does not split.
std::vector<std::string_view> SplitSections(std::string_view code) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  bool quoted = false;
  for (std::size_t i = 0; i < code.size(); ++i) {
    const char c = code[i];
    if (c == '"') {
      quoted = !quoted;
    } else if (quoted) {
      continue;
    } else if (c == '\\' || c == '_' || c == '*') {
      ++i;
    } else if (c == '[') {
      // Jumping to ']' keeps a ';' inside brackets from splitting a section; a bracket that is
      // never closed runs to the end of the code.
      i = std::min(code.find(']', i), code.size());
    } else if (c == ';') {
      parts.push_back(code.substr(start, i - start));
      start = i + 1;
    }
  }
  parts.push_back(code.substr(start));
  return parts;
}

}  // namespace price_list::format
