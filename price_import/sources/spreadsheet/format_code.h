#pragma once

#include <memory>
#include <string>
#include <string_view>

// What a number cell shows in a spreadsheet program: an Excel-style number
// format code applied to the cell's value, the way spreadsheet programs
// apply it (in the US English locale):
//   #,##0.00                     1234.5    -> "1,234.50"
//   00000\-00000                 4227200558 -> "42272-00558"
//   "$"#,##0.00_);("$"#,##0.00)  -123       -> "($123.00)"
//   [$€-407] #,##0.00            20.51      -> "€ 20.51"
//   [h]:mm:ss                    12345.6789 -> "296296:17:37"
//   # ?/?                        1.5        -> "1 1/2"
//   0.00E+00                     12345      -> "1.23E+04"
// A format with a date in it shows the date as ISO text ("2026-05-04",
// "2026-05-04 13:45:00"): in a price list that is never ambiguous.
// Colours are ignored, a `_x` space shows as one blank and a `*x` fill as
// nothing (as a spreadsheet program's "as shown" text export writes them).
namespace price_list {

class FormatCode {
 public:
  // An empty code, or "General", is General.
  explicit FormatCode(std::string_view code);
  ~FormatCode();
  FormatCode(FormatCode&&) noexcept;
  FormatCode& operator=(FormatCode&&) noexcept;
  FormatCode(const FormatCode&) = delete;
  FormatCode& operator=(const FormatCode&) = delete;

  // `value` as the code shows it; `date1904` for a workbook counting days
  // from 1904.
  std::string Show(double value, bool date1904 = false) const;

  // Whether every number shows as a price is written (General, 0.00, 0%:
  // no grouping, currency, literal text or second section), so that one
  // text serves a price column and any other.
  bool ShowsPlainNumbers() const;

 private:
  struct Sections;
  std::unique_ptr<Sections> sections_;
};

// The code of Excel's built-in format `id` (those a workbook may use without
// writing their code out): 2 is "0.00", 14 a date, ...; "General" for an id
// that has none.
std::string_view BuiltinFormatCode(int id);

// The 15 significant digits a spreadsheet keeps of |value| (finite), as
// printf's "%.14e" gives them ("123450000000000" for 1234.5), and the
// power of ten of the first (3).
int SignificantDigits(double value, std::string& digits);

// The 15 significant digits a spreadsheet keeps of |value|, rounded half
// away from zero to `decimals` places (2.675 -> "2" and "68", where printf
// gives 2.67): the whole part's digits ("0" for none) and exactly
// `decimals` digits after the point.
void DecimalDigits(double value, int decimals, std::string& whole, std::string& fraction);

}  // namespace price_list
