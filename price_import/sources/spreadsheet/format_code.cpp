/*
 * Parses number format codes and shows values through them, and gives the 15-digit rounding that
 * spreadsheets use. A FormatCode keeps up to three numeric sections, each parsed into pieces. Show
 * picks a section by its condition or by the value's sign, hands the value to a renderer chosen by
 * the section's shape (date, time, scientific, fraction or digits), and then adds a minus sign
 * unless the section carries its own. ShowsPlainNumbers tells whether the code's text always
 * matches the price rule's text. BuiltinFormatCode maps Excel's built-in format ids to their
 * codes.
 */
#include "price_import/sources/spreadsheet/format_code.h"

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

#include "price_import/sources/spreadsheet/cell_text.h"
#include "price_import/sources/spreadsheet/format_pieces.h"

namespace price_list {

using format::IsTime;
using format::Kind;
using format::Piece;
using format::Scaled;
using format::Section;
using format::Shape;
using format::ShowDigits;
using format::ShowFraction;
using format::ShowScientific;
using format::ShowTime;

// (to_chars gives printf's digits without its cost.)
int SignificantDigits(double value, std::string& digits) {
  std::array<char, 32> buffer{};
  // The last byte of the buffer is kept free for the terminator that strchr needs. With 14
  // decimals in scientific form, 1234.5 prints as "1.23450000000000e+03". The digits are the first
  // character plus the 14 after the point, "123450000000000", and the exponent is 3.
  const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size() - 1, std::fabs(value),
                                 std::chars_format::scientific, 14)
                       .ptr;
  *end = '\0';
  digits.assign(1, buffer[0]);
  digits.append(buffer.data() + 2, 14);
  return std::atoi(std::strchr(buffer.data(), 'e') + 1);
}

void DecimalDigits(double value, int decimals, std::string& whole, std::string& fraction) {
  if (!std::isfinite(value)) {  // (a number scaled past the largest double)
    whole = "0";
    fraction.assign(static_cast<std::size_t>(std::max(decimals, 0)), '0');
    return;
  }
  std::string digits;
  const int exponent = SignificantDigits(value, digits);
  // The variable keep counts how many of the 15 digits lie up to the last decimal place. For 2.675
  // with 2 decimals, the digits are "267500000000000" and the exponent is 0, so keep is 3. The
  // kept digits are "267", and the next digit is '5', so they round up to "268".
  const int keep = exponent + 1 + decimals;  // digits up to the last decimal
  std::string kept;
  if (keep >= static_cast<int>(digits.size())) {
    // Past the 15 kept digits the digits are zeros: 1e20 with 0 decimals keeps 21, so 6 zeros are
    // added.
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
  // Zeros are added in front so the whole part has at least one digit before it is split from the
  // fraction.
  if (kept.size() < places + 1) kept.insert(0, places + 1 - kept.size(), '0');
  whole = kept.substr(0, kept.size() - places);
  fraction = kept.substr(kept.size() - places);
  // Leading zeros are removed, but always one digit is left, so zero shows as "0".
  whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size() - 1));
}

// The conditions flag is set when any section has a [condition], and it changes how Show picks a
// section.
struct FormatCode::Sections {
  std::vector<Section> numeric;  // up to three: positive, negative, zero
  bool conditions = false;
};

FormatCode::FormatCode(std::string_view code) : sections_(std::make_unique<Sections>()) {
  std::vector<std::string_view> parts = format::SplitSections(code);
  if (parts.size() > 3) parts.resize(3);  // the fourth is for text cells
  for (const std::string_view part : parts) {
    sections_->numeric.push_back(format::ParseSection(part));
    sections_->conditions = sections_->conditions || sections_->numeric.back().condition;
  }
  // SplitSections always returns at least one part. A code with one section and no pieces, such as
  // the empty code, is shown as General.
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
  // General counts only when it is alone, not mixed with literal text. Any date section counts
  // because dates are always written as ISO text.
  if (only.shape == Shape::kGeneral || only.shape == Shape::kDate) {
    return only.pieces.size() == 1 || only.shape == Shape::kDate;
  }
  if (only.shape != Shape::kNumber) return false;
  // 0.00, 0.0#, #0, 0%: as the price rule writes them. A whole part ending
  // in # shows 0.5 as ".5", where a price is "0.5".
  bool point = false;
  // This starts as kHash so that a code with no whole-part digit, such as ".00", is rejected.
  // Commas, literals and a second point end up in default or return false, so "#,##0.00" is
  // rejected.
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
    // With conditions, the order is: the first section if its condition holds, then the second if
    // its condition holds, then the third if there is one, then the second if there are two, and
    // otherwise the first.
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
  // ShowDigits may set zero when the rounded text is all zeros, and then no minus sign is added.
  bool zero = size == 0;  // shown as zero: then without a minus ("-0.001" as "0.00")
  std::string text;
  switch (section.shape) {
    case Shape::kDate: {
      bool time = false;
      for (const Piece& piece : section.pieces) time = time || IsTime(piece.kind);
      // The date text is empty for a negative serial or one past year 9999, and the value then
      // shows as General.
      text = SerialDateText(value, date1904, true, time);
      return text.empty() ? GeneralText(value) : text;
    }
    case Shape::kTime:
      // The time renderer gets the signed value, and its text is returned as it is, with no sign
      // added here.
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
  // A section of literals shows no number, so it gets no minus sign.
  if (value < 0 && !signless && !zero && section.shape != Shape::kLiterals) text.insert(0, "-");
  return text;
}

namespace {

// The formats a workbook names by number only, as Excel shows them in its
// own (English) locale.
constexpr struct {
  int id;
  std::string_view code;
} kBuiltinFormats[] = {
    {1, "0"},
    {2, "0.00"},
    {3, "#,##0"},
    {4, "#,##0.00"},
    {5, "\"$\"#,##0_);\\(\"$\"#,##0\\)"},
    {6, "\"$\"#,##0_);[Red]\\(\"$\"#,##0\\)"},
    {7, "\"$\"#,##0.00_);\\(\"$\"#,##0.00\\)"},
    {8, "\"$\"#,##0.00_);[Red]\\(\"$\"#,##0.00\\)"},
    {9, "0%"},
    {10, "0.00%"},
    {11, "0.00E+00"},
    {12, "# ?/?"},
    {13, "# ?\?/?\?"},
    {14, "m/d/yyyy"},
    {15, "d-mmm-yy"},
    {16, "d-mmm"},
    {17, "mmm-yy"},
    {18, "h:mm AM/PM"},
    {19, "h:mm:ss AM/PM"},
    {20, "h:mm"},
    {21, "h:mm:ss"},
    {22, "m/d/yyyy h:mm"},
    {37, "#,##0_);\\(#,##0\\)"},
    {38, "#,##0_);[Red]\\(#,##0\\)"},
    {39, "#,##0.00_);\\(#,##0.00\\)"},
    {40, "#,##0.00_);[Red]\\(#,##0.00\\)"},
    {41, "_(* #,##0_);_(* \\(#,##0\\);_(* \"-\"_);_(@_)"},
    {42, "_(\"$\"* #,##0_);_(\"$\"* \\(#,##0\\);_(\"$\"* \"-\"_);_(@_)"},
    {43, "_(* #,##0.00_);_(* \\(#,##0.00\\);_(* \"-\"?\?_);_(@_)"},
    {44, "_(\"$\"* #,##0.00_);_(\"$\"* \\(#,##0.00\\);_(\"$\"* \"-\"?\?_);_(@_)"},
    {45, "mm:ss"},
    {46, "[h]:mm:ss"},
    {47, "mm:ss.0"},
    {48, "##0.0E+0"},
    {49, "@"},
};

}  // namespace

std::string_view BuiltinFormatCode(int id) {
  // Each id is found by a linear search. Ids that are not listed fall back: 14 gives "m/d/yyyy",
  // 30 gives "yyyy-mm-dd" and 23 gives "General".
  for (const auto& format : kBuiltinFormats) {
    if (format.id == id) return format.code;
  }
  // 27-36 and 50-58 are the East Asian locales' dates.
  if ((id >= 27 && id <= 36) || (id >= 50 && id <= 58)) return "yyyy-mm-dd";
  return "General";
}

}  // namespace price_list
