#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "price_import/sources/spreadsheet/format_code.h"

// The text an imported spreadsheet cell becomes. A number cell becomes the
// text a person reads in the sheet (format_code.h); in the price column,
// where a price is digits with a decimal point, the text the price rule
// writes for it (NumberText), not whatever a double happens to print as:
//   a number format that fixes decimals   0.00, #,##0.00  3.5 -> "3.50"
//   ... or the whole part's digits        00000           123 -> "00123"
//   a percentage                          0.0%, 0%        0.125 -> "12.5%", "13%"
//   a date or time format                 yyyy-mm-dd, ... ISO text "2026-05-04"
//   anything else (General, @, and the     as General shows it (GeneralText):
//   formats not followed: 0.00E+00, # ?/?)
//                                         "3.5", "12345", "0.3" (0.1 + 0.2)
// Thousands separators, currency signs, literal text and colours of a
// format are not copied: a price is kept as its digits.
namespace price_list {

struct NumberFormat {
  enum class Kind { kGeneral, kFixed, kPercent, kDateTime };
  Kind kind = Kind::kGeneral;
  int decimals = 0;      // kFixed, kPercent: at most this many decimals
  int min_decimals = 0;  // and at least this many (0.0# shows 3 as 3.0)
  // kFixed, kPercent: the whole part padded with zeros to this many digits
  // (00000 shows 123 as 00123).
  int min_integer_digits = 0;
  bool date = false;  // kDateTime: the format shows a date
  bool time = false;  // kDateTime: the format shows a time of day
  // A format this program does not follow (scientific, a fraction): its
  // numbers are shown as General, and this names the format for the dry
  // run. Empty for a format that is followed.
  std::string unfollowed;
  // How the sheet shows a number, where that differs from the price rule's
  // text (null where it never does: General, 0.00).
  std::shared_ptr<const FormatCode> shown;
};

// What an Excel-style format code shows (for the price rule, its first
// section: positive numbers).
NumberFormat ParseFormatCode(std::string_view code);
// Excel's built-in formats by number (those an .xlsx may use without
// writing their code out): 2 is 0.00, 14 a date, ...
NumberFormat BuiltinFormat(int id);

// What a spreadsheet shows for a boolean cell.
inline const char* BooleanText(bool value) { return value ? "TRUE" : "FALSE"; }

// Why a formula cell gives nothing (files written by scripts save formulas
// without computing them).
inline constexpr const char* kFormulaNeverSaved =
    "its formula's value was never saved (open the file in a spreadsheet program, save it and "
    "import again)";

// `value` as `format` shows it. Fixed decimals are rounded as a spreadsheet
// rounds them: from the number's 15 significant digits, halves away from zero
// (2.675 -> "2.68", where printf gives 2.67).
std::string NumberText(double value, const NumberFormat& format, bool date1904 = false);

// `value` in the General format: rounded to the 15 significant digits a
// spreadsheet keeps, without trailing zeros, in exponent form only for
// 10^16 and more or below 10^-9: 3.5 -> "3.5", 12345 -> "12345",
// 0.30000000000000004 -> "0.3", 2.5e16 -> "2.5E+016".
std::string GeneralText(double value);

// A date serial number (days since the workbook's origin, the fraction the
// time of day) as ISO text: "2026-05-04", "2026-05-04 13:45:00" or "13:45:00".
// Empty when the serial is no date (negative, or past year 9999).
std::string SerialDateText(double serial, bool date1904, bool date, bool time);

}  // namespace price_list
