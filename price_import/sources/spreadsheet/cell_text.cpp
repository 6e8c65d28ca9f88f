/*
 * Turns a spreadsheet cell's number into the text the sheet would show, driven by its format code.
 * ParseFormatCode scans only the code's first section into CodeSigns and sorts it as date/time,
 * fixed, percent or general; scientific and fraction codes are kept in `unfollowed`, and a code
 * that does not show plain numbers also keeps a parsed FormatCode in `shown`. NumberText
 * dispatches on that kind: FixedText for fixed and percent, SerialDateText for dates, and
 * GeneralText otherwise or when a serial is out of range. DaysFromCivil and CivilFromDays convert
 * between calendar dates and days since 1970-01-01.
 */
#include "price_import/sources/spreadsheet/cell_text.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "text/text_fold.h"

namespace price_list {

namespace {

using text::EqualsIgnoringAsciiCase;

char Lower(char c) { return text::AsciiLower(c); }

// Days from 1970-01-01 to a civil date (proleptic Gregorian), and back.
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
  // Years are counted from March, so a leap day falls at the year's end: 2000-02-29 is read as
  // month 12 of 1999.
  y -= m <= 2 ? 1 : 0;
  // Rounds toward minus infinity for negative years: y = -1 gives era -1, not 0.
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // Traced for 1970-01-01: y 1969, era 4, yoe 369, doy 306, doe 135080, and 4 x 146097 + 135080 -
  // 719468 = 0.
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

void CivilFromDays(long long z, long long& y, unsigned& m, unsigned& d) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  // mp counts months from March, so 10 and 11 are January and February, which belong to the next
  // civil year below.
  m = mp < 10 ? mp + 3 : mp - 9;
  y = static_cast<long long>(yoe) + era * 400 + (m <= 2 ? 1 : 0);
}

// |value| x 10^shift rounded to `max_decimals` as a spreadsheet rounds
// (DecimalDigits); trailing zeros beyond `min_decimals` dropped ("0.0#"
// shows 3.5 as 3.5 and 3 as 3.0).
std::string FixedText(double value, int shift, int max_decimals, int min_decimals,
                      int min_integer_digits) {
  if (!std::isfinite(value)) return GeneralText(value);
  std::string whole;
  std::string fraction;
  // A shift of 2 makes a percentage: 0.125 becomes 12.5 before rounding.
  DecimalDigits(value * std::pow(10.0, shift), max_decimals, whole, fraction);
  if (whole.size() < static_cast<std::size_t>(min_integer_digits)) {
    whole.insert(0, static_cast<std::size_t>(min_integer_digits) - whole.size(), '0');
  }
  // For "0.0#" (max 2, min 1), 3.5 gives "50" and keeps "5"; 3 gives "00" and keeps "0", so "3.0".
  while (fraction.size() > static_cast<std::size_t>(min_decimals) && fraction.back() == '0') {
    fraction.pop_back();
  }
  const bool zero = whole.find_first_not_of('0') == std::string::npos &&
                    fraction.find_first_not_of('0') == std::string::npos;
  // A negative that rounds to all zeros gets no sign: -0.001 with two decimals shows "0.00", not
  // "-0.00".
  std::string text = (value < 0 && !zero) ? "-" + whole : whole;
  if (!fraction.empty()) text += "." + fraction;
  return text;
}

}  // namespace

namespace {

// What the first section of a format code holds, as its characters show
// it (quoted text, escapes and brackets passed over).
struct CodeSigns {
  bool placeholders = false;
  bool point = false;
  bool percent = false;
  bool scientific = false;
  bool slash = false;         // a fraction's, unless the format is a date's
  bool date_letters = false;  // y, d, and m when no h or s goes with it
  bool time_letters = false;  // h, s, AM/PM, [h]
  bool month_or_minute = false;
  // Decimal places after the point; min is the place of the last '0' there, so "0.0#" gives max 2
  // and min 1.
  int min_decimals = 0;
  int max_decimals = 0;
  // '0' placeholders before the point (none after E), the least integer digits shown: "000" shows
  // 7 as "007".
  int integer_zeros = 0;
};

CodeSigns ScanFirstSection(std::string_view code) {
  CodeSigns signs;
  for (std::size_t i = 0; i < code.size(); ++i) {
    const char c = Lower(code[i]);
    if (c == ';') break;  // later sections are for negative numbers, zero, text
    if (c == '"') {
      const std::size_t end = code.find('"', i + 1);
      // A quote that never closes ends the scan.
      if (end == std::string_view::npos) break;
      i = end;
    } else if (c == '\\' || c == '_' || c == '*') {
      // Skips the character that follows, so "\d" or "_)" adds no sign.
      ++i;  // a literal, a space as wide as, a fill character
    } else if (c == '[') {
      const std::size_t end = code.find(']', i + 1);
      if (end == std::string_view::npos) break;
      const std::string_view inside = code.substr(i + 1, end - i - 1);
      const char first = inside.empty() ? '\0' : Lower(inside[0]);
      // [h], [mm] or [ss] is elapsed time; any other bracket adds nothing.
      if (first == 'h' || first == 'm' || first == 's')
        signs.time_letters = true;  // [h]:mm elapsed
      i = end;                      // else a colour, a currency/locale or a condition
    } else if (c == '0' || c == '#' || c == '?') {
      signs.placeholders = true;
      if (signs.point) {
        ++signs.max_decimals;
        if (c == '0') signs.min_decimals = signs.max_decimals;
      } else if (c == '0' && !signs.scientific) {
        ++signs.integer_zeros;
      }
    } else if (c == '.') {
      signs.point = true;
    } else if (c == '/') {
      signs.slash = true;
    } else if (c == '%') {
      signs.percent = true;
    } else if (c == 'e' && i + 1 < code.size() && (code[i + 1] == '+' || code[i + 1] == '-')) {
      signs.scientific = true;
    } else if (c == 'y' || c == 'd') {
      signs.date_letters = true;
    } else if (c == 'h' || c == 's') {
      signs.time_letters = true;
    } else if (c == 'm') {
      signs.month_or_minute = true;
    } else if (c == 'a' && (code.substr(i, 5) == "AM/PM" || code.substr(i, 5) == "am/pm" ||
                            code.substr(i, 3) == "A/P" || code.substr(i, 3) == "a/p")) {
      signs.time_letters = true;
      i += 2;
    }
  }
  return signs;
}

}  // namespace

NumberFormat ParseFormatCode(std::string_view code) {
  if (EqualsIgnoringAsciiCase(code, "General") || code.empty()) return {};
  NumberFormat format;
  FormatCode format_code(code);
  CodeSigns signs = ScanFirstSection(code);
  if (!format_code.ShowsPlainNumbers()) {
    format.shown = std::make_shared<const FormatCode>(std::move(format_code));
  }
  // An m with no h or s is a month, as in "mm/yy"; with them, as in "h:mm", it is minutes.
  if (signs.month_or_minute && !signs.time_letters) signs.date_letters = true;
  if (signs.date_letters || signs.time_letters) {
    format.kind = NumberFormat::Kind::kDateTime;
    format.date = signs.date_letters;
    format.time = signs.time_letters;
  } else if (signs.scientific || (signs.slash && signs.placeholders)) {
    format.unfollowed = std::string(code);
  } else if (!signs.placeholders) {
    format.kind = NumberFormat::Kind::kGeneral;
  } else {
    format.kind = signs.percent ? NumberFormat::Kind::kPercent : NumberFormat::Kind::kFixed;
    format.decimals = signs.max_decimals;
    format.min_decimals = signs.min_decimals;
    format.min_integer_digits = signs.integer_zeros;
  }
  return format;
}

NumberFormat BuiltinFormat(int id) { return ParseFormatCode(BuiltinFormatCode(id)); }

std::string GeneralText(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
  if (value == 0) return "0";
  // A whole number is shown whole, every digit, up to 10^16.
  if (std::fabs(value) < 1e16 && std::trunc(value) == value) {
    return std::to_string(static_cast<long long>(value));
  }
  // 15 significant digits, as "d.dddddddddddddde[+-]x", trailing zeros dropped.
  std::string digits;
  const int exponent = SignificantDigits(value, digits);
  digits.erase(digits.find_last_not_of('0') + 1);
  std::string text = value < 0 ? "-" : "";
  // Beyond these a spreadsheet shows the number in exponent form: 1E+016,
  // 9.99E-10 (LibreOffice writes three exponent digits up, two down).
  if (exponent >= 16 || exponent < -9) {
    text += digits.substr(0, 1);
    if (digits.size() > 1) text += "." + digits.substr(1);
    std::array<char, 16> power{};
    std::snprintf(power.data(), power.size(), exponent < 0 ? "E-%02d" : "E+%03d",
                  std::abs(exponent));
    return text + power.data();
  }
  if (exponent < 0) {
    // The exponent is the power of ten of the first digit: digits "25", exponent -3 give "0.0025".
    return text + "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
  }
  const auto whole = static_cast<std::size_t>(exponent) + 1;
  if (digits.size() <= whole) return text + digits + std::string(whole - digits.size(), '0');
  // Digits "12345" with exponent 3 give "1234.5".
  return text + digits.substr(0, whole) + "." + digits.substr(whole);
}

std::string NumberText(double value, const NumberFormat& format, bool date1904) {
  switch (format.kind) {
    case NumberFormat::Kind::kFixed:
      return FixedText(value, 0, format.decimals, format.min_decimals, format.min_integer_digits);
    case NumberFormat::Kind::kPercent:
      return FixedText(value, 2, format.decimals, format.min_decimals, format.min_integer_digits) +
             "%";
    case NumberFormat::Kind::kDateTime: {
      std::string text = SerialDateText(value, date1904, format.date, format.time);
      return text.empty() ? GeneralText(value) : text;
    }
    case NumberFormat::Kind::kGeneral:
      break;
  }
  return GeneralText(value);
}

std::string SerialDateText(double serial, bool date1904, bool date, bool time) {
  // Non-finite and out-of-range serials give empty text, which NumberText shows as a general
  // number instead.
  if (!std::isfinite(serial) || serial < 0 || serial > 2958466) return {};
  auto days = static_cast<long long>(std::floor(serial));
  long long seconds = std::llround((serial - static_cast<double>(days)) * 86400.0);
  // Rounding near midnight can reach a full day: 0.9999999 gives 86400 seconds, shown as the next
  // day at 00:00:00.
  if (seconds >= 86400) {
    ++days;
    seconds -= 86400;
  }
  std::array<char, 48> buffer{};
  std::string text;
  // A date is written also when the format asks for neither part.
  if (date || !time) {
    long long y = 0;
    unsigned m = 0;
    unsigned d = 0;
    if (!date1904 && days == 60) {
      // The 1900 system counts a February 29 that 1900 did not have; the
      // sheet shows it, so it is kept.
      y = 1900, m = 2, d = 29;
    } else {
      // Serial 1 is 1900-01-01 from the first origin; from 61 on, the one-day-earlier origin
      // absorbs the missing leap day, so 61 is 1900-03-01. In the 1904 system serial 0 is
      // 1904-01-01.
      const long long origin = date1904    ? DaysFromCivil(1904, 1, 1)
                               : days < 60 ? DaysFromCivil(1899, 12, 31)
                                           : DaysFromCivil(1899, 12, 30);
      CivilFromDays(origin + days, y, m, d);
    }
    std::snprintf(buffer.data(), buffer.size(), "%04lld-%02u-%02u", y, m, d);
    text = buffer.data();
  }
  if (time) {
    // 0.75 of a day is 64800 seconds, shown "18:00:00".
    std::snprintf(buffer.data(), buffer.size(), "%02lld:%02lld:%02lld", seconds / 3600,
                  seconds / 60 % 60, seconds % 60);
    text += (text.empty() ? "" : " ") + std::string(buffer.data());
  }
  return text;
}

}  // namespace price_list
