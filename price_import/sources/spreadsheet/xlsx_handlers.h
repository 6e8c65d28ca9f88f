#pragma once

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "price_import/sources/source_error.h"
#include "price_import/sources/spreadsheet/cell_text.h"
#include "price_import/sources/spreadsheet/sheet_reader.h"
#include "price_import/sources/spreadsheet/zip_xml.h"

// The XML handlers of an .xlsx's shared texts and sheets, single-threaded
// code that reads one part (or one half of one, xlsx_halves.h) at a time.
namespace price_list::xlsx {

using orcus::sax::parser_element;

template <class Number>
std::optional<Number> ParseNumber(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\n')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\n')) text.remove_suffix(1);
  Number value{};
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

// OOXML writes characters XML cannot hold as _xHHHH_ (_x000D_ for a carriage
// return) and an underscore that would read as such as _x005F_.
std::string DecodeEscapes(std::string text);

// Column (from 0) and row of a reference such as "AB12"; nullopt if it is none.
std::optional<std::pair<std::uint32_t, std::uint32_t>> ParseReference(std::string_view ref);

// The text of <si> items: every <t>, in runs or not, but not the phonetic
// guide (<rPh>) of East Asian text. Given `root_end_at`, it also tells
// whether the root's end tag stands there with nothing left open and no
// text begun (then a part cut there reads as the whole does).
class SharedStringsHandler : public XmlHandler {
 public:
  explicit SharedStringsHandler(std::size_t root_end_at = SIZE_MAX) : root_end_at_(root_end_at) {}
  void start_element(const parser_element& e) {
    ++depth_;
    if (e.name == "si") {
      current_.clear();
    } else if (e.name == "rPh") {
      ++phonetic_;
    } else if (e.name == "t") {
      in_text_ = true;
    }
    ClearAttributes();
  }
  void end_element(const parser_element& e) {
    --depth_;
    if (e.name == "si") {
      strings.push_back(DecodeEscapes(std::move(current_)));
      current_.clear();
    } else if (e.name == "rPh") {
      --phonetic_;
    } else if (e.name == "t") {
      in_text_ = false;
    }
    if (depth_ == 0 && e.begin_pos >= 0 && static_cast<std::size_t>(e.begin_pos) == root_end_at_) {
      ends_clean = phonetic_ == 0 && !in_text_;
    }
  }
  void characters(std::string_view text, bool /*transient*/) {
    if (in_text_ && phonetic_ == 0) current_ += text;
  }
  std::vector<std::string> strings;
  bool ends_clean = false;

 private:
  std::string current_;
  std::size_t root_end_at_;
  std::int64_t depth_ = 0;
  int phonetic_ = 0;
  bool in_text_ = false;
};

class SheetHandler : public XmlHandler {
 public:
  // Thrown through the parser when the visitor wants no more of the sheet.
  struct Enough {};

  SheetHandler(const std::vector<std::string>& shared, const std::vector<NumberFormat>& formats,
               bool date1904, const SheetVisitor& visit)
      : shared_(shared), formats_(formats), date1904_(date1904), visit_(visit) {}

  void start_element(const parser_element& e) {
    if (e.name == "row") {
      StartRow();
    } else if (e.name == "dimension") {
      // "A1:E3001": the used range, whose last row is the sheet's size.
      const std::string* ref = Attribute("ref");
      const std::size_t colon = ref != nullptr ? ref->find(':') : std::string::npos;
      if (colon != std::string::npos) {
        if (const auto last = ParseReference(std::string_view(*ref).substr(colon + 1))) {
          visit_.size(last->second);
        }
      }
    } else if (e.name == "c") {
      StartCell();
    } else if (e.name == "v") {
      in_value_ = has_value_ = true;
    } else if (e.name == "f") {
      has_formula_ = true;
    } else if (e.name == "is") {
      in_inline_ = true;
    } else if (e.name == "rPh") {
      ++phonetic_;
    } else if (e.name == "t") {
      in_text_ = true;
    }
    ClearAttributes();
  }

  void end_element(const parser_element& e) {
    if (e.name == "v") {
      in_value_ = false;
    } else if (e.name == "is") {
      in_inline_ = false;
    } else if (e.name == "rPh") {
      --phonetic_;
    } else if (e.name == "t") {
      in_text_ = false;
    } else if (e.name == "c") {
      EndCell();
    } else if (e.name == "row") {
      if (!visit_.row(row_, cells_)) throw Enough{};
      cells_.clear();
    }
  }

  void characters(std::string_view text, bool /*transient*/) {
    if (in_value_) {
      value_ += text;
    } else if (in_inline_ && in_text_ && phonetic_ == 0) {
      inline_ += text;
    }
  }

 private:
  void StartRow() {
    const std::string* r = Attribute("r");
    const auto number =
        r != nullptr ? ParseNumber<std::uint32_t>(*r) : std::optional<std::uint32_t>(row_ + 1);
    if (!number || *number <= row_ || *number > kMaxSheetRows) {
      Damaged("its rows are out of order after row " + std::to_string(row_));
    }
    row_ = *number;
    cells_.clear();
    column_ = -1;
  }

  void StartCell() {
    const std::string* r = Attribute("r");
    std::int64_t column = column_ + 1;
    if (r != nullptr) {
      const auto ref = ParseReference(*r);
      if (!ref || ref->second != row_)
        Damaged("cell '" + *r + "' is not in row " + std::to_string(row_));
      column = ref->first;
    }
    if (column <= column_ || column >= kMaxSheetColumns) {
      Damaged("the cells of row " + std::to_string(row_) + " are out of order");
    }
    column_ = column;
    const std::string* type = Attribute("t");
    type_ = type != nullptr ? *type : "n";
    const std::string* style = Attribute("s");
    style_ = style != nullptr ? ParseNumber<std::size_t>(*style).value_or(SIZE_MAX) : 0;
    value_.clear();
    inline_.clear();
    has_value_ = has_formula_ = false;
  }

  void EndCell() {
    SheetCell cell;
    // The cell's name, for the messages only.
    const auto where = [&] { return CellName(static_cast<std::uint32_t>(column_), row_); };
    // A formula with no saved value has no <v>, or an empty one where its
    // value would be a number (an empty text is a value a formula can give).
    const bool unsaved_formula =
        has_formula_ && (!has_value_ || (value_.empty() && type_ != "str"));
    if (type_ == "s") {
      const auto index = ParseNumber<std::size_t>(value_);
      if (!index || *index >= shared_.size())
        Damaged("cell " + where() + " refers to a text it does not have");
      cell.text = shared_[*index];
    } else if (type_ == "inlineStr") {
      cell.text = DecodeEscapes(inline_);
    } else if (type_ == "str") {
      cell.text = DecodeEscapes(value_);
    } else if (type_ == "b") {
      cell.text = BooleanText(ParseNumber<int>(value_).value_or(0) != 0);
    } else if (type_ == "e") {
      cell.problem = "it shows the error " + value_;
    } else if (type_ == "d") {
      cell.text = value_;
      if (cell.text.size() > 10 && cell.text[10] == 'T') cell.text[10] = ' ';
    } else if (!value_.empty()) {
      const auto number = ParseNumber<double>(value_);
      if (!number) Damaged("cell " + where() + " holds '" + value_.substr(0, 40) + "' as a number");
      const NumberFormat& format = FormatOf(where);
      if (!format.unfollowed.empty()) visit_.unfollowed(format.unfollowed);
      PutNumber(cell, *number, format, date1904_);
    }
    if (unsaved_formula) {
      cell.text.clear();
      cell.problem = kFormulaNeverSaved;
    }
    if ((cell.text.empty() && cell.problem.empty()) || !visit_.Wanted(column_)) return;
    cells_.resize(static_cast<std::size_t>(column_) + 1);
    cells_.back() = std::move(cell);
  }

  template <typename Where>
  const NumberFormat& FormatOf(const Where& where) const {
    static const NumberFormat kGeneral;
    if (style_ < formats_.size()) return formats_[style_];
    if (style_ == 0) return kGeneral;  // a workbook without styles
    Damaged("cell " + where() + " has a style the workbook does not define");
  }

  const std::vector<std::string>& shared_;
  const std::vector<NumberFormat>& formats_;
  bool date1904_;
  const SheetVisitor& visit_;
  std::uint32_t row_ = 0;
  std::int64_t column_ = -1;
  std::vector<SheetCell> cells_;
  std::string type_;
  std::size_t style_ = 0;
  std::string value_;
  std::string inline_;
  bool in_value_ = false;
  bool in_inline_ = false;
  bool in_text_ = false;
  bool has_value_ = false;
  bool has_formula_ = false;
  int phonetic_ = 0;
};

}  // namespace price_list::xlsx
