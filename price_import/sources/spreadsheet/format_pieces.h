#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The inside of format_code.h: a number format code's sections as pieces,
// and how a number is shown through them. Used by format_code.cpp only.
namespace price_list::format {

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

inline bool IsDigit(Kind kind) {
  return kind == Kind::kZero || kind == Kind::kHash || kind == Kind::kQuestion;
}
inline bool IsTime(Kind kind) {
  return kind == Kind::kHour || kind == Kind::kMinute || kind == Kind::kSecond ||
         kind == Kind::kSubSecond || kind == Kind::kAmPm;
}
inline bool IsDate(Kind kind) {
  return kind == Kind::kYear || kind == Kind::kMonth || kind == Kind::kDay;
}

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

// The code's sections, split at each ';' outside quotes and brackets.
std::vector<std::string_view> SplitSections(std::string_view code);
// The pieces of one section's code.
Section ParseSection(std::string_view code);

// |value| (scaled) through a plain number section's pieces [begin, end);
// `shows_zero`, where given, tells whether every digit shown is 0.
std::string ShowDigits(const std::vector<Piece>& pieces, std::size_t begin, std::size_t end,
                       double value, bool* shows_zero = nullptr);
// |value| x100 for each %, /1000 for each scaling comma.
double Scaled(const std::vector<Piece>& pieces, double value);
std::string ShowScientific(const std::vector<Piece>& pieces, double value);
std::string ShowFraction(const std::vector<Piece>& pieces, double value);  // format_fraction.cpp
// The digits of a whole number in placeholders, from the right: a digit
// where the number has one, else the placeholder's own (0, nothing, a
// blank); digits beyond the placeholders go with the first.
std::vector<std::string> PlaceDigits(const std::string& digits, const std::vector<Kind>& holders);
// `value` with its sign: a clock shows the time of day, elapsed time all.
std::string ShowTime(const std::vector<Piece>& pieces, double value);

}  // namespace price_list::format
