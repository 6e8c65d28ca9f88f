#include <algorithm>
#include <cmath>
#include <utility>

#include "price_import/sources/spreadsheet/cell_text.h"
#include "price_import/sources/spreadsheet/format_code.h"
#include "price_import/sources/spreadsheet/format_pieces.h"

namespace price_list::format {

namespace {

// The 15 significant digits of |value| rounded, half away from zero, to
// `decimals` places: the whole part's digits ("" for none) and exactly
// `decimals` digits after the point.
void Rounded(double value, int decimals, std::string& whole, std::string& fraction) {
  DecimalDigits(value, decimals, whole, fraction);
  if (whole == "0") whole.clear();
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

// A comma with a digit before it and three after it (#,##0) groups the
// thousands; "0,0" does not.
bool GroupsThousands(const std::vector<Piece>& pieces, std::size_t begin, std::size_t end,
                     const std::vector<std::size_t>& whole_at) {
  for (std::size_t i = begin; i < end; ++i) {
    if (pieces[i].kind != Kind::kComma || whole_at.empty() || i < whole_at.front()) continue;
    const auto after =
        std::count_if(whole_at.begin(), whole_at.end(), [i](std::size_t at) { return at > i; });
    if (after >= 3) return true;
  }
  return false;
}

// The whole number's digits in the places `whole_at` holds (grouped into
// the first place).
std::vector<std::string> PlacedWhole(const std::vector<Piece>& pieces,
                                     const std::vector<std::size_t>& whole_at,
                                     const std::string& whole, bool grouping) {
  std::vector<Kind> holders;
  holders.reserve(whole_at.size());
  for (const std::size_t at : whole_at) holders.push_back(pieces[at].kind);
  std::vector<std::string> placed = PlaceDigits(whole, holders);
  if (grouping) {
    std::string all;
    for (std::string& one : placed) all += std::exchange(one, {});
    placed.front() = Grouped(all);
  }
  return placed;
}

// The decimals in the places `fraction_at` holds: trailing zeros are nothing
// for #, a blank for ?.
std::vector<std::string> PlacedDecimals(const std::vector<Piece>& pieces,
                                        const std::vector<std::size_t>& fraction_at,
                                        const std::string& fraction) {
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
  return decimals;
}

}  // namespace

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

// The pieces [begin, end) of a plain number section, for |value| already
// scaled: the whole part in the placeholders before the point, the
// fraction in those after it.
std::string ShowDigits(const std::vector<Piece>& pieces, std::size_t begin, std::size_t end,
                       double value, bool* shows_zero) {
  std::vector<std::size_t> whole_at;
  std::vector<std::size_t> fraction_at;
  std::optional<std::size_t> point;
  for (std::size_t i = begin; i < end; ++i) {
    const Kind kind = pieces[i].kind;
    if (kind == Kind::kPoint && !point) point = i;
    if (!IsDigit(kind)) continue;
    (point ? fraction_at : whole_at).push_back(i);
  }
  std::string whole;
  std::string fraction;
  Rounded(value, static_cast<int>(fraction_at.size()), whole, fraction);
  if (shows_zero != nullptr) {
    *shows_zero = whole.empty() && fraction.find_first_not_of('0') == std::string::npos;
  }
  std::vector<std::string> placed =
      PlacedWhole(pieces, whole_at, whole, GroupsThousands(pieces, begin, end, whole_at));
  const std::vector<std::string> decimals = PlacedDecimals(pieces, fraction_at, fraction);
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
    // Engineering (##0.0E+0) keeps the exponent a multiple of the whole
    // part's digits; 00.0E+0 fills every one of them.
    const auto shown_for = [&](int power) {
      return hash ? static_cast<int>(std::floor(static_cast<double>(power) / step)) * step
                  : power - (step - 1);
    };
    const int power = static_cast<int>(std::floor(std::log10(value)));
    exponent = shown_for(power);
    mantissa = value / std::pow(10.0, exponent);
    std::string whole;
    std::string fraction;
    DecimalDigits(mantissa, decimals, whole, fraction);
    if (static_cast<int>(whole.size()) > step) {  // 9.99 rounded to 10.0: one digit more
      exponent = shown_for(power + 1);
      mantissa = value / std::pow(10.0, exponent);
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

namespace {

std::string Padded(long long number, int width) {
  std::string text = std::to_string(number);
  if (static_cast<int>(text.size()) < width) text.insert(0, width - text.size(), '0');
  return text;
}

}  // namespace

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

}  // namespace price_list::format
