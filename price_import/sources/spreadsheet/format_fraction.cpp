// A number in a fraction format ("# ?/?", "# ??/16"), as a spreadsheet
// shows it.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "price_import/sources/spreadsheet/cell_text.h"
#include "price_import/sources/spreadsheet/format_pieces.h"

namespace price_list::format {

namespace {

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

}  // namespace

namespace {

// Where a fraction format's parts are: the whole number's placeholders
// (if any), the numerator's, the slash, and the denominator's placeholders
// or its fixed number ("# ??/16").
struct FractionLayout {
  std::size_t numerator_from = 0;
  std::vector<std::size_t> whole_at;
  std::vector<Kind> numerator_holders;
  std::vector<Kind> denominator_holders;
  long long fixed = 0;    // a fixed denominator, else 0
  std::size_t after = 0;  // the first piece after the denominator
};

FractionLayout LayoutOf(const std::vector<Piece>& pieces) {
  FractionLayout layout;
  const auto slash =
      static_cast<std::size_t>(std::find_if(pieces.begin(), pieces.end(),
                                            [](const Piece& p) { return p.kind == Kind::kSlash; }) -
                               pieces.begin());
  layout.numerator_from = slash;
  while (layout.numerator_from > 0 && IsDigit(pieces[layout.numerator_from - 1].kind)) {
    --layout.numerator_from;
  }
  for (std::size_t i = 0; i < layout.numerator_from; ++i) {
    if (IsDigit(pieces[i].kind)) layout.whole_at.push_back(i);
  }
  for (std::size_t i = layout.numerator_from; i < slash; ++i) {
    layout.numerator_holders.push_back(pieces[i].kind);
  }
  layout.after = slash + 1;
  if (layout.after < pieces.size() && pieces[layout.after].kind == Kind::kDenominator) {
    layout.fixed = std::stoll(pieces[layout.after].text.substr(0, 9));
    ++layout.after;
  } else {
    for (; layout.after < pieces.size() && IsDigit(pieces[layout.after].kind); ++layout.after) {
      layout.denominator_holders.push_back(pieces[layout.after].kind);
    }
  }
  return layout;
}

// The fraction nearest `part` that the layout's denominator allows.
void FractionOf(double part, const FractionLayout& layout, long long& numerator,
                long long& denominator) {
  if (layout.fixed > 0) {
    numerator = std::llround(part * static_cast<double>(layout.fixed));
    denominator = layout.fixed;
    return;
  }
  long long most = 1;
  for (std::size_t i = 0; i < std::min<std::size_t>(layout.denominator_holders.size(), 7); ++i) {
    most *= 10;
  }
  NearestFraction(part, std::max(most - 1, 1LL), numerator, denominator);
}

}  // namespace

std::string ShowFraction(const std::vector<Piece>& pieces, double value) {
  const FractionLayout layout = LayoutOf(pieces);
  const std::size_t numerator_from = layout.numerator_from;
  const std::vector<std::size_t>& whole_at = layout.whole_at;
  const long long fixed = layout.fixed;
  std::size_t after = layout.after;
  double whole = 0;
  double part = value;
  if (!whole_at.empty()) {
    whole = std::floor(value);
    part = value - whole;
  }
  if (part >= 1e15) return GeneralText(value);  // no fraction is that precise
  long long numerator = 0;
  long long denominator = 1;
  FractionOf(part, layout, numerator, denominator);
  if (!whole_at.empty() && numerator == denominator) {
    whole += 1;
    numerator = 0;
  }
  std::string text;
  std::vector<Kind> whole_holders;
  whole_holders.reserve(whole_at.size());
  for (const std::size_t at : whole_at) whole_holders.push_back(pieces[at].kind);
  const std::string whole_digits =
      whole == 0 && (numerator != 0 || whole_at.empty()) ? "" : GeneralText(whole);
  std::vector<std::string> placed = PlaceDigits(whole_digits, whole_holders);
  if (!whole_at.empty() && numerator == 0 && whole == 0 && placed.back().empty()) {
    placed.back().push_back('0');  // (empty: a zero of its own)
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
  for (const std::string& digit :
       PlaceDigits(std::to_string(numerator), layout.numerator_holders)) {
    fraction += digit;
  }
  fraction += '/';
  std::string below = std::to_string(denominator);
  for (std::size_t i = below.size(); i < layout.denominator_holders.size(); ++i) {
    below += layout.denominator_holders[i] == Kind::kZero ? "0" : " ";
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

}  // namespace price_list::format
