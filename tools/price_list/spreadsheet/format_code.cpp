#include "tools/price_list/spreadsheet/format_code.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "text/text_fold.h"
#include "tools/price_list/spreadsheet/cell_text.h"

namespace price_list {

namespace {

using text::AsciiLower;
using text::EqualsIgnoringAsciiCase;

// The pieces a format code's section is made of, and what each shows:
//   "text"  \x  and any character with no meaning   itself
//   _x                                              one blank
//   *x                                              nothing (a fill)
//   [Red] [Color7] [$-409] [DBNum1]                 nothing
//   [$€-407] [$USD]                                 the currency: "€", "USD"
//   [>=100] [<0]                                    the section's condition
//   0  #  ?        a digit; where the number has none: 0, nothing, a blank
//   .              the decimal point (after seconds: their fraction)
//   ,              between digits: thousands grouped; after them: /1000
//   %              the number x100, and "%"
//   E+ E- e+ e-    the exponent of a scientific format
//   /              a fraction's bar; /16 a fixed denominator
//   @  General     the number as General shows it
//   y m d          a date (shown as ISO text)
//   h m s AM/PM A/P [h] [mm] [ss]                   a time
enum class Kind : std::uint8_t {
  kLiteral,
  kZero,
  kHash,
  kQuestion,
  kPoint,
  kComma,
  kPercent,
  kExponent,
  kSlash,
  kDenominator,
  kGeneral,
  kText,
  kYear,
  kMonth,
  kDay,
  kHour,
  kMinute,
  kSecond,
  kSubSecond,
  kAmPm,
};

struct Piece {
  Kind kind;
  std::string text{};  // a literal; the exponent's sign; AM/PM's form; a denominator
  int width = 0;       // letters in a run (hh: 2); elapsed for [h] [mm] [ss]
  bool elapsed = false;
};

bool IsDigit(Kind kind) {
  return kind == Kind::kZero || kind == Kind::kHash || kind == Kind::kQuestion;
}
bool IsTime(Kind kind) {
  return kind == Kind::kHour || kind == Kind::kMinute || kind == Kind::kSecond ||
         kind == Kind::kSubSecond || kind == Kind::kAmPm;
}
bool IsDate(Kind kind) { return kind == Kind::kYear || kind == Kind::kMonth || kind == Kind::kDay; }

struct Condition {
  std::string op;  // < <= > >= = <>
  double operand = 0;
  bool Holds(double value) const {
    if (op == "<") return value < operand;
    if (op == "<=") return value <= operand;
    if (op == ">") return value > operand;
    if (op == ">=") return value >= operand;
    if (op == "<>") return value != operand;
    return value == operand;
  }
  // A section for numbers below zero shows them without their sign.
  bool Negative() const { return (op == "<" || op == "<=") && operand <= 0; }
};

// A section with @ is for text: a number in it shows as General, alone.
enum class Shape : std::uint8_t {
  kLiterals,
  kGeneral,
  kText,
  kNumber,
  kScientific,
  kFraction,
  kTime,
  kDate,
};

struct Section {
  std::vector<Piece> pieces;
  std::optional<Condition> condition;
  Shape shape = Shape::kLiterals;
};

std::size_t CodePointSize(std::string_view code, std::size_t at) {
  const auto lead = static_cast<unsigned char>(code[at]);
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
    AddLiteral(section.pieces, inside.substr(1, dash == std::string_view::npos ? dash : dash - 1));
    return;
  }
  if (inside[0] == '<' || inside[0] == '>' || inside[0] == '=') {
    Condition condition;
    std::size_t at = 1;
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
  if ((first == 'h' || first == 'm' || first == 's') && RunOf(inside, 0) == inside.size()) {
    const Kind kind = first == 'h' ? Kind::kHour : first == 'm' ? Kind::kMinute : Kind::kSecond;
    section.pieces.push_back({kind, {}, static_cast<int>(inside.size()), true});
  }
  // else a colour ([Red], [Color7]) or a calendar or numeral system: nothing shown
}

// The pieces of one section's code (no ';' outside quotes in it).
Section ParseSection(std::string_view code) {
  Section section;
  std::vector<Piece>& pieces = section.pieces;
  for (std::size_t i = 0; i < code.size();) {
    const char c = code[i];
    const char lower = AsciiLower(c);
    if (c == '"') {
      const std::size_t end = std::min(code.find('"', i + 1), code.size());
      AddLiteral(pieces, code.substr(i + 1, end - i - 1));
      i = end + 1;
    } else if (c == '\\' || c == '_' || c == '*') {
      const std::size_t size = i + 1 < code.size() ? CodePointSize(code, i + 1) : 0;
      if (c == '\\') AddLiteral(pieces, code.substr(i + 1, size));
      if (c == '_') AddLiteral(pieces, " ");
      i += 1 + size;
    } else if (c == '[') {
      const std::size_t end = std::min(code.find(']', i + 1), code.size());
      AddBracket(section, code.substr(i + 1, end - i - 1));
      i = end + 1;
    } else if (c == '0' || c == '#' || c == '?') {
      pieces.push_back({c == '0' ? Kind::kZero : c == '#' ? Kind::kHash : Kind::kQuestion});
      ++i;
    } else if (c == '.' && !pieces.empty() && pieces.back().kind == Kind::kSecond &&
               i + 1 < code.size() && code[i + 1] == '0') {
      const std::size_t zeros = RunOf(code, i + 1);
      pieces.push_back({Kind::kSubSecond, {}, static_cast<int>(std::min<std::size_t>(zeros, 3))});
      i += 1 + zeros;
    } else if (c == '.' || c == ',' || c == '%') {
      pieces.push_back({c == '.' ? Kind::kPoint : c == ',' ? Kind::kComma : Kind::kPercent});
      ++i;
    } else if (lower == 'e' && i + 1 < code.size() && (code[i + 1] == '+' || code[i + 1] == '-')) {
      pieces.push_back({Kind::kExponent, std::string(code.substr(i, 2))});
      i += 2;
    } else if (c == '/') {
      std::size_t end = i + 1;
      while (end < code.size() && code[end] >= '0' && code[end] <= '9') ++end;
      if (end > i + 1 && code[i + 1] != '0') {
        pieces.push_back({Kind::kSlash});
        pieces.push_back({Kind::kDenominator, std::string(code.substr(i + 1, end - i - 1))});
        i = end;
      } else {
        pieces.push_back({Kind::kSlash});
        ++i;
      }
    } else if (c == '@') {
      pieces.push_back({Kind::kText});
      ++i;
    } else if (EqualsIgnoringAsciiCase(code.substr(i, 7), "General")) {
      pieces.push_back({Kind::kGeneral});
      i += 7;
    } else if (EqualsIgnoringAsciiCase(code.substr(i, 5), "AM/PM")) {
      pieces.push_back({Kind::kAmPm, "AM/PM"});
      i += 5;
    } else if (EqualsIgnoringAsciiCase(code.substr(i, 3), "A/P")) {
      pieces.push_back({Kind::kAmPm, "a/p"});
      i += 3;
    } else if (lower == 'y' || lower == 'm' || lower == 'd' || lower == 'h' || lower == 's') {
      const std::size_t run = RunOf(code, i);
      const Kind kind = lower == 'y'   ? Kind::kYear
                        : lower == 'm' ? Kind::kMonth
                        : lower == 'd' ? Kind::kDay
                        : lower == 'h' ? Kind::kHour
                                       : Kind::kSecond;
      pieces.push_back({kind, {}, static_cast<int>(run)});
      i += run;
    } else {
      const std::size_t size = CodePointSize(code, i);
      AddLiteral(pieces, code.substr(i, size));
      i += size;
    }
  }
  // An m right after an hour or right before a second is the minutes.
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (pieces[i].kind != Kind::kMonth) continue;
    const auto near = [&](std::size_t from, int step) -> const Piece* {
      for (auto j = static_cast<std::ptrdiff_t>(from) + step;
           j >= 0 && j < static_cast<std::ptrdiff_t>(pieces.size()); j += step) {
        if (pieces[static_cast<std::size_t>(j)].kind != Kind::kLiteral) {
          return &pieces[static_cast<std::size_t>(j)];
        }
      }
      return nullptr;
    };
    const Piece* before = near(i, -1);
    const Piece* after = near(i, 1);
    if ((before != nullptr && before->kind == Kind::kHour) ||
        (after != nullptr && after->kind == Kind::kSecond)) {
      pieces[i].kind = Kind::kMinute;
    }
  }
  const auto has = [&](auto test) {
    return std::any_of(pieces.begin(), pieces.end(), [&](const Piece& p) { return test(p.kind); });
  };
  const auto is = [](Kind kind) { return [kind](Kind k) { return k == kind; }; };
  if (has(is(Kind::kText))) {
    section.shape = Shape::kText;
  } else if (has(IsDate)) {
    section.shape = Shape::kDate;
  } else if (has(IsTime)) {
    section.shape = Shape::kTime;
  } else if (has(is(Kind::kExponent)) && has(IsDigit)) {
    section.shape = Shape::kScientific;
  } else if (has(is(Kind::kSlash)) && has(IsDigit)) {
    section.shape = Shape::kFraction;
  } else if (has(IsDigit)) {
    section.shape = Shape::kNumber;
  } else if (has(is(Kind::kGeneral))) {
    section.shape = Shape::kGeneral;
  }
  return section;
}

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
      i = std::min(code.find(']', i), code.size());
    } else if (c == ';') {
      parts.push_back(code.substr(start, i - start));
      start = i + 1;
    }
  }
  parts.push_back(code.substr(start));
  return parts;
}

// The 15 significant digits of |value| rounded, half away from zero, to
// `decimals` places: the whole part's digits ("" for none) and exactly
// `decimals` digits after the point.
void Rounded(double value, int decimals, std::string& whole, std::string& fraction) {
  DecimalDigits(value, decimals, whole, fraction);
  if (whole == "0") whole.clear();
}

// The digits of a whole number in placeholders, from the right: a digit
// where the number has one, else the placeholder's own (0, nothing, a
// blank); digits beyond the placeholders go with the first.
std::vector<std::string> PlaceDigits(const std::string& digits, const std::vector<Kind>& holders) {
  std::vector<std::string> placed(holders.size());
  const std::size_t n = holders.size();
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t from_right = n - 1 - i;
    if (from_right < digits.size()) {
      placed[i] = digits.substr(digits.size() - 1 - from_right, 1);
    } else if (holders[i] == Kind::kZero) {
      placed[i] = "0";
    } else if (holders[i] == Kind::kQuestion) {
      placed[i] = " ";
    }
  }
  if (n > 0 && digits.size() > n) placed[0] = digits.substr(0, digits.size() - n + 1);
  return placed;
}

// "1234567" -> "1,234,567": a comma between every three digits from the
// right (blanks and other characters before the digits are kept).
std::string Grouped(const std::string& text) {
  std::string out;
  int digits = 0;
  for (auto i = text.size(); i-- > 0;) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    if (digit && digits > 0 && digits % 3 == 0) out += ',';
    if (digit) ++digits;
    out += text[i];
  }
  std::reverse(out.begin(), out.end());
  return out;
}

// The pieces [begin, end) of a plain number section, for |value| already
// scaled: the whole part in the placeholders before the point, the
// fraction in those after it.
std::string ShowDigits(const std::vector<Piece>& pieces, std::size_t begin, std::size_t end,
                       double value, bool* shows_zero = nullptr) {
  std::vector<std::size_t> whole_at;
  std::vector<std::size_t> fraction_at;
  std::optional<std::size_t> point;
  bool grouping = false;
  for (std::size_t i = begin; i < end; ++i) {
    const Kind kind = pieces[i].kind;
    if (kind == Kind::kPoint && !point) point = i;
    if (!IsDigit(kind)) continue;
    (point ? fraction_at : whole_at).push_back(i);
  }
  // A comma with a digit before it and three after it (#,##0) groups the
  // thousands; "0,0" does not.
  for (std::size_t i = begin; i < end; ++i) {
    if (pieces[i].kind != Kind::kComma || whole_at.empty() || i < whole_at.front()) continue;
    const auto after =
        std::count_if(whole_at.begin(), whole_at.end(), [i](std::size_t at) { return at > i; });
    if (after >= 3) grouping = true;
  }
  std::string whole;
  std::string fraction;
  Rounded(value, static_cast<int>(fraction_at.size()), whole, fraction);
  if (shows_zero != nullptr) {
    *shows_zero = whole.empty() && fraction.find_first_not_of('0') == std::string::npos;
  }
  std::vector<Kind> holders;
  holders.reserve(whole_at.size());
  for (const std::size_t at : whole_at) holders.push_back(pieces[at].kind);
  std::vector<std::string> placed = PlaceDigits(whole, holders);
  if (grouping) {
    std::string all;
    for (std::string& one : placed) all += std::exchange(one, {});
    placed.front() = Grouped(all);
  }
  // Trailing zeros of the fraction: nothing for #, a blank for ?.
  std::vector<std::string> decimals(fraction_at.size());
  bool trailing = true;
  for (auto i = fraction_at.size(); i-- > 0;) {
    const Kind kind = pieces[fraction_at[i]].kind;
    if (trailing && fraction[i] == '0' && kind != Kind::kZero) {
      decimals[i] = kind == Kind::kQuestion ? " " : "";
    } else {
      trailing = false;
      decimals[i] = fraction.substr(i, 1);
    }
  }
  std::string text;
  std::size_t w = 0;
  std::size_t f = 0;
  for (std::size_t i = begin; i < end; ++i) {
    const Piece& piece = pieces[i];
    switch (piece.kind) {
      case Kind::kZero:
      case Kind::kHash:
      case Kind::kQuestion:
        text += point && i > *point ? decimals[f++] : placed[w++];
        break;
      case Kind::kPoint:
        if (i != point) {  // a second point stands for itself
          text += '.';
          break;
        }
        if (whole_at.empty()) text += whole;  // ".00" shows 1.5 as 1.50
        // "0.##" shows 3 as "3", not "3.".
        if (std::any_of(decimals.begin(), decimals.end(),
                        [](const std::string& d) { return !d.empty(); })) {
          text += '.';
        }
        break;
      case Kind::kLiteral:
        text += piece.text;
        break;
      case Kind::kPercent:
        text += '%';
        break;
      case Kind::kGeneral:
        text += GeneralText(value);
        break;
      default:
        break;  // commas: grouping or scaling, done above
    }
  }
  return text;
}

// How a plain number section scales its number: x100 for each %, /1000 for
// each comma right after the last digit of the whole part.
double Scaled(const std::vector<Piece>& pieces, double value) {
  for (const Piece& piece : pieces) {
    if (piece.kind == Kind::kPercent) value *= 100;
  }
  // The commas right after the last digit of the whole part, or of the
  // whole number ("0.000,," shows 1234567 as "1.235").
  std::optional<std::size_t> last_whole;
  std::optional<std::size_t> last_digit;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (!IsDigit(pieces[i].kind)) continue;
    last_digit = i;
    if (std::none_of(pieces.begin(), pieces.begin() + static_cast<std::ptrdiff_t>(i),
                     [](const Piece& p) { return p.kind == Kind::kPoint; })) {
      last_whole = i;
    }
  }
  for (const auto after : {last_whole, last_digit}) {
    if (!after) continue;
    for (std::size_t i = *after + 1; i < pieces.size() && pieces[i].kind == Kind::kComma; ++i) {
      value /= 1000;
    }
    if (last_whole == last_digit) break;
  }
  return value;
}

std::string ShowScientific(const std::vector<Piece>& pieces, double value) {
  if (!std::isfinite(value)) return GeneralText(value);  // scaled past the largest double
  const auto e = static_cast<std::size_t>(
      std::find_if(pieces.begin(), pieces.end(),
                   [](const Piece& p) { return p.kind == Kind::kExponent; }) -
      pieces.begin());
  int whole_digits = 0;
  bool hash = false;
  int decimals = 0;
  bool point = false;
  for (std::size_t i = 0; i < e; ++i) {
    if (pieces[i].kind == Kind::kPoint) point = true;
    if (!IsDigit(pieces[i].kind)) continue;
    if (point) {
      ++decimals;
    } else {
      ++whole_digits;
      hash = hash || pieces[i].kind != Kind::kZero;
    }
  }
  const int step = std::max(whole_digits, 1);
  int exponent = 0;
  double mantissa = value;
  if (value != 0) {
    exponent = static_cast<int>(std::floor(std::log10(value)));
    for (int tries = 0; tries < 2; ++tries) {
      // Engineering (##0.0E+0) keeps the exponent a multiple of the whole
      // part's digits; 00.0E+0 fills every one of them.
      int shown = hash ? static_cast<int>(std::floor(static_cast<double>(exponent) / step)) * step
                       : exponent - (step - 1);
      mantissa = value / std::pow(10.0, shown);
      std::string whole;
      std::string fraction;
      DecimalDigits(mantissa, decimals, whole, fraction);
      if (static_cast<int>(whole.size()) > step && !hash) {
        ++exponent;  // 9.99 rounded to 10.0: one digit more
        continue;
      }
      if (hash && static_cast<int>(whole.size()) > step) {
        ++exponent;
        continue;
      }
      exponent = shown;
      break;
    }
  }
  if (!std::isfinite(mantissa)) return GeneralText(value);  // (below the smallest double)
  std::string text = ShowDigits(pieces, 0, e, mantissa);
  text += pieces[e].text[0];
  const bool minus = exponent < 0;
  if (minus) text += '-';
  if (!minus && pieces[e].text[1] == '+') text += '+';
  std::vector<Kind> holders;
  std::size_t after = e + 1;
  for (; after < pieces.size() && IsDigit(pieces[after].kind); ++after) {
    holders.push_back(pieces[after].kind);
  }
  for (const std::string& digit : PlaceDigits(std::to_string(std::abs(exponent)), holders)) {
    text += digit;
  }
  for (; after < pieces.size(); ++after) {
    if (pieces[after].kind == Kind::kLiteral) text += pieces[after].text;
  }
  return text;
}

// The fraction nearest `value` (0 <= value < 1, or any for a fraction
// without a whole part) with a denominator up to `most`, by continued
// fractions.
void NearestFraction(double value, long long most, long long& numerator, long long& denominator) {
  long long p0 = 0;
  long long q0 = 1;
  long long p1 = 1;
  long long q1 = 0;
  double x = value;
  for (int i = 0; i < 64; ++i) {
    const double a = std::floor(x);
    if (a > 1e15) break;
    const auto whole = static_cast<long long>(a);
    const long long q2 = q0 + whole * q1;
    if (q2 > most) {
      // The best with a smaller step of this term, against the last one.
      const long long k = (most - q0) / q1;
      const long long pk = p0 + k * p1;
      const long long qk = q0 + k * q1;
      if (std::fabs(value - static_cast<double>(pk) / static_cast<double>(qk)) <
          std::fabs(value - static_cast<double>(p1) / static_cast<double>(q1))) {
        p1 = pk;
        q1 = qk;
      }
      break;
    }
    const long long p2 = p0 + whole * p1;
    p0 = p1;
    q0 = q1;
    p1 = p2;
    q1 = q2;
    if (x - a < 1e-12) break;
    x = 1 / (x - a);
  }
  numerator = p1;
  denominator = q1;
}

std::string ShowFraction(const std::vector<Piece>& pieces, double value) {
  const auto slash =
      static_cast<std::size_t>(std::find_if(pieces.begin(), pieces.end(),
                                            [](const Piece& p) { return p.kind == Kind::kSlash; }) -
                               pieces.begin());
  std::size_t numerator_from = slash;
  while (numerator_from > 0 && IsDigit(pieces[numerator_from - 1].kind)) --numerator_from;
  std::vector<std::size_t> whole_at;
  for (std::size_t i = 0; i < numerator_from; ++i) {
    if (IsDigit(pieces[i].kind)) whole_at.push_back(i);
  }
  std::vector<Kind> numerator_holders;
  for (std::size_t i = numerator_from; i < slash; ++i) numerator_holders.push_back(pieces[i].kind);
  std::vector<Kind> denominator_holders;
  long long fixed = 0;
  std::size_t after = slash + 1;
  if (after < pieces.size() && pieces[after].kind == Kind::kDenominator) {
    fixed = std::stoll(pieces[after].text.substr(0, 9));
    ++after;
  } else {
    for (; after < pieces.size() && IsDigit(pieces[after].kind); ++after) {
      denominator_holders.push_back(pieces[after].kind);
    }
  }
  double whole = 0;
  double part = value;
  if (!whole_at.empty()) {
    whole = std::floor(value);
    part = value - whole;
  }
  if (part >= 1e15) return GeneralText(value);  // no fraction is that precise
  long long numerator = 0;
  long long denominator = 1;
  if (fixed > 0) {
    numerator = std::llround(part * static_cast<double>(fixed));
    denominator = fixed;
  } else {
    long long most = 1;
    for (std::size_t i = 0; i < std::min<std::size_t>(denominator_holders.size(), 7); ++i) {
      most *= 10;
    }
    NearestFraction(part, std::max(most - 1, 1LL), numerator, denominator);
  }
  if (!whole_at.empty() && numerator == denominator) {
    whole += 1;
    numerator = 0;
  }
  std::string text;
  std::vector<Kind> whole_holders;
  for (const std::size_t at : whole_at) whole_holders.push_back(pieces[at].kind);
  const std::string whole_digits =
      whole == 0 && (numerator != 0 || whole_at.empty()) ? "" : GeneralText(whole);
  std::vector<std::string> placed = PlaceDigits(whole_digits, whole_holders);
  if (!whole_at.empty() && numerator == 0 && whole == 0 && placed.back().empty()) {
    placed.back() = "0";
  }
  const bool blank_fraction = !whole_at.empty() && numerator == 0;
  const auto blanks = [](const std::string& s) { return std::string(s.size(), ' '); };
  std::size_t w = 0;
  for (std::size_t i = 0; i < numerator_from; ++i) {
    if (IsDigit(pieces[i].kind)) {
      text += placed[w++];
    } else if (pieces[i].kind == Kind::kLiteral) {
      text += w == whole_at.size() && blank_fraction ? blanks(pieces[i].text) : pieces[i].text;
    }
  }
  std::string fraction;
  for (const std::string& digit : PlaceDigits(std::to_string(numerator), numerator_holders)) {
    fraction += digit;
  }
  fraction += '/';
  std::string below = std::to_string(denominator);
  for (std::size_t i = below.size(); i < denominator_holders.size(); ++i) {
    below += denominator_holders[i] == Kind::kZero ? "0" : " ";
  }
  fraction += below;
  // With no fraction to show, its place is blank (a fixed denominator's
  // digits take none).
  if (blank_fraction && fixed > 0) fraction.resize(fraction.size() - below.size());
  text += blank_fraction ? blanks(fraction) : fraction;
  for (; after < pieces.size(); ++after) {
    if (pieces[after].kind == Kind::kLiteral) text += pieces[after].text;
  }
  return text;
}

std::string Padded(long long number, int width) {
  std::string text = std::to_string(number);
  if (static_cast<int>(text.size()) < width) text.insert(0, width - text.size(), '0');
  return text;
}

// A time: a clock (h:mm:ss) shows the time of day, cut to the second
// (13:45:59.9 as "13:45:59") or rounded to the fraction of one it shows;
// elapsed time ([h]:mm, [ss]) all of it, rounded, with its sign.
std::string ShowTime(const std::vector<Piece>& pieces, double value) {
  int sub_digits = 0;
  bool am_pm = false;
  bool elapsed = false;
  for (const Piece& piece : pieces) {
    if (piece.kind == Kind::kSubSecond) sub_digits = std::max(sub_digits, piece.width);
    if (piece.kind == Kind::kAmPm) am_pm = true;
    elapsed = elapsed || piece.elapsed;
  }
  long long unit = 1;
  for (int i = 0; i < sub_digits; ++i) unit *= 10;
  const double per_day = 86400.0 * static_cast<double>(unit);
  // Beyond what a count of ticks holds: no time a sheet can show.
  if (elapsed && std::fabs(value) * per_day > 1e15) return GeneralText(value);
  long long ticks = 0;
  if (elapsed) {
    ticks = std::llround(std::fabs(value) * per_day);
  } else if (sub_digits > 0) {  // fractions of a second are rounded, whole ones cut
    ticks = std::llround((value - std::floor(value)) * per_day) % (86400 * unit);
  } else {
    // A hair added: 13:45 stored as 0.57291666666 is still 13:45.
    ticks = static_cast<long long>(std::floor((value - std::floor(value)) * per_day + 1e-6));
    ticks %= 86400 * unit;
  }
  const long long seconds = ticks / unit;
  const long long hours = seconds / 3600;
  std::string text = elapsed && value < 0 && ticks != 0 ? "-" : "";
  for (const Piece& piece : pieces) {
    const int width = piece.width >= 2 ? 2 : 1;
    switch (piece.kind) {
      case Kind::kHour: {
        long long hour = piece.elapsed ? hours : hours % 24;
        if (am_pm && !piece.elapsed) hour = hour % 12 == 0 ? 12 : hour % 12;
        text += Padded(hour, width);
        break;
      }
      case Kind::kMinute:
        text += Padded(piece.elapsed ? seconds / 60 : seconds / 60 % 60, width);
        break;
      case Kind::kSecond:
        text += Padded(piece.elapsed ? seconds : seconds % 60, width);
        break;
      case Kind::kSubSecond:
        text +=
            "." + Padded(ticks % unit, sub_digits).substr(0, static_cast<std::size_t>(piece.width));
        break;
      case Kind::kAmPm: {
        const bool pm = hours % 24 >= 12;
        text += piece.text.size() == 5 ? (pm ? "PM" : "AM") : (pm ? "p" : "a");
        break;
      }
      case Kind::kLiteral:
        text += piece.text;
        break;
      default:
        break;
    }
  }
  return text;
}

}  // namespace

void DecimalDigits(double value, int decimals, std::string& whole, std::string& fraction) {
  if (!std::isfinite(value)) {  // (a number scaled past the largest double)
    whole = "0";
    fraction.assign(static_cast<std::size_t>(std::max(decimals, 0)), '0');
    return;
  }
  std::array<char, 32> buffer{};
  const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size() - 1, std::fabs(value),
                                 std::chars_format::scientific, 14)
                       .ptr;
  *end = '\0';
  std::string digits(1, buffer[0]);
  digits.append(buffer.data() + 2, 14);  // the 15 significant digits
  const int exponent = std::atoi(std::strchr(buffer.data(), 'e') + 1);
  const int keep = exponent + 1 + decimals;  // digits up to the last decimal
  std::string kept;
  if (keep >= static_cast<int>(digits.size())) {
    kept = digits + std::string(static_cast<std::size_t>(keep) - digits.size(), '0');
  } else if (keep >= 0) {
    kept = digits.substr(0, static_cast<std::size_t>(keep));
    if (digits[static_cast<std::size_t>(keep)] >= '5') {
      std::size_t i = kept.size();
      while (i > 0 && kept[i - 1] == '9') kept[--i] = '0';
      if (i == 0) {
        kept.insert(kept.begin(), '1');
      } else {
        ++kept[i - 1];
      }
    }
  }
  const auto places = static_cast<std::size_t>(decimals);
  if (kept.size() < places + 1) kept.insert(0, places + 1 - kept.size(), '0');
  whole = kept.substr(0, kept.size() - places);
  fraction = kept.substr(kept.size() - places);
  whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size() - 1));
}

struct FormatCode::Sections {
  std::vector<Section> numeric;  // up to three: positive, negative, zero
  bool conditions = false;
};

FormatCode::FormatCode(std::string_view code) : sections_(std::make_unique<Sections>()) {
  std::vector<std::string_view> parts = SplitSections(code);
  if (parts.size() > 3) parts.resize(3);  // the fourth is for text cells
  for (const std::string_view part : parts) {
    sections_->numeric.push_back(ParseSection(part));
    sections_->conditions = sections_->conditions || sections_->numeric.back().condition;
  }
  if (sections_->numeric.front().pieces.empty() && parts.size() == 1) {
    sections_->numeric.front().pieces.push_back({Kind::kGeneral});
    sections_->numeric.front().shape = Shape::kGeneral;
  }
}

FormatCode::~FormatCode() = default;
FormatCode::FormatCode(FormatCode&&) noexcept = default;
FormatCode& FormatCode::operator=(FormatCode&&) noexcept = default;

bool FormatCode::ShowsPlainNumbers() const {
  if (sections_->numeric.size() != 1 || sections_->conditions) return false;
  const Section& only = sections_->numeric.front();
  if (only.shape == Shape::kGeneral || only.shape == Shape::kDate) {
    return only.pieces.size() == 1 || only.shape == Shape::kDate;
  }
  if (only.shape != Shape::kNumber) return false;
  // 0.00, 0.0#, #0, 0%: as the price rule writes them. A whole part ending
  // in # shows 0.5 as ".5", where a price is "0.5".
  bool point = false;
  Kind last_whole = Kind::kHash;
  for (const Piece& piece : only.pieces) {
    switch (piece.kind) {
      case Kind::kZero:
      case Kind::kHash:
        if (!point) last_whole = piece.kind;
        break;
      case Kind::kPoint:
        if (point) return false;
        point = true;
        break;
      case Kind::kPercent:
        if (&piece != &only.pieces.back()) return false;
        break;
      default:
        return false;
    }
  }
  return last_whole == Kind::kZero;
}

std::string FormatCode::Show(double value, bool date1904) const {
  if (!std::isfinite(value)) return GeneralText(value);
  const std::vector<Section>& all = sections_->numeric;
  // Which section, and whether it shows the number's sign itself: a
  // section for negative numbers, and any section of a format with
  // conditions ([>=1000]0,"K";0 shows -5 as "5"), do.
  std::size_t chosen = 0;
  bool signless = false;
  if (sections_->conditions) {
    const auto holds = [&](std::size_t i) {
      return i < all.size() && all[i].condition && all[i].condition->Holds(value);
    };
    chosen = holds(0) ? 0 : holds(1) ? 1 : all.size() >= 3 ? 2 : all.size() == 2 ? 1 : 0;
    signless = all.size() > 1;
  } else if (value < 0 && all.size() >= 2) {
    chosen = 1;
    signless = true;
  } else if (value == 0 && all.size() >= 3) {
    chosen = 2;
  }
  const Section& section = all[chosen];
  const double size = std::fabs(value);
  bool zero = size == 0;  // shown as zero: then without a minus ("-0.001" as "0.00")
  std::string text;
  switch (section.shape) {
    case Shape::kDate: {
      bool time = false;
      for (const Piece& piece : section.pieces) time = time || IsTime(piece.kind);
      text = SerialDateText(value, date1904, true, time);
      return text.empty() ? GeneralText(value) : text;
    }
    case Shape::kTime:
      return ShowTime(section.pieces, value);
    case Shape::kText:
      text = GeneralText(size);
      break;
    case Shape::kScientific:
      text = ShowScientific(section.pieces, Scaled(section.pieces, size));
      break;
    case Shape::kFraction:
      text = ShowFraction(section.pieces, size);
      break;
    case Shape::kNumber:
    case Shape::kGeneral:
    case Shape::kLiterals:
      text =
          ShowDigits(section.pieces, 0, section.pieces.size(), Scaled(section.pieces, size), &zero);
      break;
  }
  if (value < 0 && !signless && !zero && section.shape != Shape::kLiterals) text.insert(0, "-");
  return text;
}

std::string_view BuiltinFormatCode(int id) {
  switch (id) {
    case 1:
      return "0";
    case 2:
      return "0.00";
    case 3:
      return "#,##0";
    case 4:
      return "#,##0.00";
    case 5:
      return "\"$\"#,##0_);\\(\"$\"#,##0\\)";
    case 6:
      return "\"$\"#,##0_);[Red]\\(\"$\"#,##0\\)";
    case 7:
      return "\"$\"#,##0.00_);\\(\"$\"#,##0.00\\)";
    case 8:
      return "\"$\"#,##0.00_);[Red]\\(\"$\"#,##0.00\\)";
    case 9:
      return "0%";
    case 10:
      return "0.00%";
    case 11:
      return "0.00E+00";
    case 12:
      return "# ?/?";
    case 13:
      return "# ?\?/?\?";
    case 14:
      return "m/d/yyyy";
    case 15:
      return "d-mmm-yy";
    case 16:
      return "d-mmm";
    case 17:
      return "mmm-yy";
    case 18:
      return "h:mm AM/PM";
    case 19:
      return "h:mm:ss AM/PM";
    case 20:
      return "h:mm";
    case 21:
      return "h:mm:ss";
    case 22:
      return "m/d/yyyy h:mm";
    case 37:
      return "#,##0_);\\(#,##0\\)";
    case 38:
      return "#,##0_);[Red]\\(#,##0\\)";
    case 39:
      return "#,##0.00_);\\(#,##0.00\\)";
    case 40:
      return "#,##0.00_);[Red]\\(#,##0.00\\)";
    case 41:
      return "_(* #,##0_);_(* \\(#,##0\\);_(* \"-\"_);_(@_)";
    case 42:
      return "_(\"$\"* #,##0_);_(\"$\"* \\(#,##0\\);_(\"$\"* \"-\"_);_(@_)";
    case 43:
      return "_(* #,##0.00_);_(* \\(#,##0.00\\);_(* \"-\"?\?_);_(@_)";
    case 44:
      return "_(\"$\"* #,##0.00_);_(\"$\"* \\(#,##0.00\\);_(\"$\"* \"-\"?\?_);_(@_)";
    case 45:
      return "mm:ss";
    case 46:
      return "[h]:mm:ss";
    case 47:
      return "mm:ss.0";
    case 48:
      return "##0.0E+0";
    case 49:
      return "@";
    default:
      // 27-36 and 50-58 are the East Asian locales' dates.
      if ((id >= 27 && id <= 36) || (id >= 50 && id <= 58)) return "yyyy-mm-dd";
      return "General";
  }
}

}  // namespace price_list
