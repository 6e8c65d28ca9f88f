// One sheet (table:table) of an OpenDocument spreadsheet. A cell's value is
// in its office:* attributes (the text:p inside is only how it was last
// shown); its number format comes from its cell style's data style, in the
// document's automatic styles or in styles.xml. Repeated rows and cells
// (LibreOffice ends a sheet with a million repeated empty rows) are counted,
// not spelled out, unless they hold values.
#include <charconv>
#include <cmath>
#include <map>
#include <optional>
#include <utility>

#include "price_import/sources/source_error.h"
#include "price_import/sources/spreadsheet/cell_text.h"
#include "price_import/sources/spreadsheet/sheet_reader.h"
#include "price_import/sources/spreadsheet/zip_xml.h"

namespace price_list {

namespace {

using orcus::sax::parser_element;

// Succeeds only when the whole text is a number: "12.5" gives 12.5, while "", " 12" or "12.5x"
// give nothing.
std::optional<double> ParseDouble(std::string_view text) {
  double value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

// A repeat count (at least 1), capped at `most`: a file may repeat an empty
// row or cell past the sheet's end, and no count may make a position wrap.
std::uint64_t Repeat(const std::string* text, std::uint64_t most) {
  // A missing attribute means the element stands once. "0" or non-numeric text is reported as
  // damage. A count too long for 64 bits is treated like any other huge count and cut to `most`.
  if (text == nullptr) return 1;
  std::uint64_t value = 0;
  const auto result = std::from_chars(text->data(), text->data() + text->size(), value);
  if (result.ec == std::errc::result_out_of_range) return most;
  if (result.ec != std::errc() || result.ptr != text->data() + text->size() || value == 0) {
    Damaged("a repeat count is '" + text->substr(0, 40) + "'");
  }
  return std::min(value, most);
}

// A count that may be 0 (decimal places, digits), capped at `most`.
int SmallCount(const std::string* text, int most) {
  // A missing attribute counts 0. A sign such as "-1" does not parse as unsigned and is reported
  // as damage. "99" with `most` 30 gives 30.
  if (text == nullptr) return 0;
  unsigned value = 0;
  const auto result = std::from_chars(text->data(), text->data() + text->size(), value);
  if (result.ec == std::errc::result_out_of_range) return most;
  if (result.ec != std::errc() || result.ptr != text->data() + text->size()) {
    Damaged("a number format has the count '" + text->substr(0, 40) + "'");
  }
  return static_cast<int>(std::min<unsigned>(value, static_cast<unsigned>(most)));
}

// Cell styles and their data styles, wherever they are defined.
class OdsStylesHandler : public XmlHandler {
 public:
  // Collects number formats while a named number, currency or percentage data style is open.
  // Table-cell styles are recorded with their data style and parent so FormatOf can resolve them
  // afterwards.
  void start_element(const parser_element& e) {
    if (e.ns == "number" &&
        (e.name == "number-style" || e.name == "currency-style" || e.name == "percentage-style")) {
      const std::string* name = Attribute("name", "style");
      data_name_ = name != nullptr ? *name : "";
      data_ = NumberFormat{};
      if (e.name == "percentage-style") {
        data_.kind = NumberFormat::Kind::kPercent;
        // A percentage style starts with 13 decimals, and its own number:number may lower that.
        data_.decimals = 13;  // until a number:number says how many
      }
    } else if (e.ns == "number" && e.name == "number" && !data_name_.empty()) {
      // Only read inside a named data style. Without decimal-places, the kind and decimals stay as
      // the style began.
      const std::string* places = Attribute("decimal-places", "number");
      const std::string* min_places = Attribute("min-decimal-places", "number");
      data_.min_integer_digits = SmallCount(Attribute("min-integer-digits", "number"), 30);
      if (places != nullptr) {
        const int decimals = SmallCount(places, 30);
        // Decimal places make a General format Fixed, but a percentage stays a percentage.
        // min_decimals never exceeds decimals: places 2 with min 5 gives 2 and 2.
        if (data_.kind == NumberFormat::Kind::kGeneral) data_.kind = NumberFormat::Kind::kFixed;
        data_.decimals = decimals;
        data_.min_decimals =
            min_places != nullptr ? std::min(SmallCount(min_places, 30), decimals) : decimals;
      }
    } else if (e.ns == "number" && (e.name == "scientific-number" || e.name == "fraction")) {
      // Such a style is shown as General, and the note naming it is reported through the visitor
      // when a cell uses it.
      data_ = NumberFormat{};
      data_.unfollowed = std::string(e.name) + " (style " + data_name_ + ")";
    } else if (e.ns == "style" && e.name == "style") {
      const std::string* family = Attribute("family", "style");
      const std::string* name = Attribute("name", "style");
      // Only table-cell styles matter here. A later style with the same name replaces the earlier
      // one.
      if (family != nullptr && *family == "table-cell" && name != nullptr) {
        const std::string* data = Attribute("data-style-name", "style");
        const std::string* parent = Attribute("parent-style-name", "style");
        cell_styles_[*name] = {data != nullptr ? *data : "", parent != nullptr ? *parent : ""};
      }
    }
    ClearAttributes();
  }
  void end_element(const parser_element& e) {
    // Stores the data style under its name. styles.xml is parsed before content.xml, so a style
    // defined in both keeps the content.xml version.
    if (e.ns == "number" && e.name.ends_with("-style") && !data_name_.empty()) {
      data_styles_[data_name_] = data_;
      data_name_.clear();
    }
  }

  // The number format of cell style `name` (General when it has none).
  NumberFormat FormatOf(const std::string& name) const {
    // Walks up the parent chain for at most 16 steps, and the first style naming a data style
    // decides. Example: style A has no data style and its parent B names "N2", so N2's format is
    // used. An unknown data style, an unknown cell style, an empty name or a chain too deep all
    // give General.
    std::string style = name;
    for (int depth = 0; depth < 16 && !style.empty(); ++depth) {
      const auto cell = cell_styles_.find(style);
      if (cell == cell_styles_.end()) break;
      if (!cell->second.data.empty()) {
        const auto data = data_styles_.find(cell->second.data);
        return data != data_styles_.end() ? data->second : NumberFormat{};
      }
      style = cell->second.parent;
    }
    return {};
  }

 private:
  struct CellStyle {
    std::string data, parent;
  };
  std::map<std::string, NumberFormat> data_styles_;
  std::map<std::string, CellStyle> cell_styles_;
  std::string data_name_;  // the data style being read
  NumberFormat data_;
};

// The sheets: tables at the top level of the document (a table inside a
// cell is that cell's content, not a sheet).
class TableNamesHandler : public XmlHandler {
 public:
  void start_element(const parser_element& e) {
    if (e.ns == "table" && e.name == "table") {
      // The depth count makes a table nested inside a cell add no name. A nameless sheet is listed
      // as "".
      if (depth_++ == 0) {
        const std::string* name = Attribute("name", "table");
        names.push_back(name != nullptr ? *name : "");
      }
    }
    ClearAttributes();
  }
  void end_element(const parser_element& e) {
    if (e.ns == "table" && e.name == "table") --depth_;
  }
  std::vector<std::string> names;

 private:
  int depth_ = 0;
};

// "PT13H45M00S" -> "13:45:00"; the text as it is when it is not that form.
std::string TimeText(const std::string& duration) {
  unsigned long long h = 0;
  unsigned long long m = 0;
  double s = 0;
  const char* p = duration.c_str();
  // Trace of "PT13H45M00S": 13 is tagged H and 45 is tagged M, giving 13·3600+45·60 = 49500
  // seconds, so "13:45:00". Hours past 24 stay: "PT36H" gives "36:00:00". Seconds are rounded, so
  // 59.6 seconds carries into the minutes.
  if (!duration.starts_with("PT")) return duration;
  p += 2;
  const char* end = duration.c_str() + duration.size();
  while (p < end) {
    double number = 0;
    const auto result = std::from_chars(p, end, number);
    // A number with no unit letter after it, at the end of the text, leaves the text unchanged.
    if (result.ec != std::errc() || result.ptr == end) return duration;
    const char unit = *result.ptr;
    if (unit == 'H') {
      h = static_cast<unsigned long long>(number);
    } else if (unit == 'M') {
      m = static_cast<unsigned long long>(number);
    } else if (unit == 'S') {
      s = number;
    } else {
      return duration;
    }
    p = result.ptr + 1;
  }
  const auto total = static_cast<unsigned long long>(
      std::llround(static_cast<double>(h) * 3600 + static_cast<double>(m) * 60 + s));
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%02llu:%02llu:%02llu", total / 3600, total / 60 % 60,
                total % 60);
  return buffer;
}

// Reads the sheets' rows in one parse. At each top-level table it asks the visitor whether to
// read, skip or stop. While reading, it builds each row's cells from cell attributes and paragraph
// text and hands every row, repeats included, to the visitor.
class TableHandler : public XmlHandler {
 public:
  // Thrown through the parser when the visitor wants no more of the workbook.
  struct Stop {};

  TableHandler(const OdsStylesHandler& styles, const SheetVisitor& visit)
      : styles_(styles), visit_(visit) {}

  // Only elements directly inside a top-level table are read, and only when the visitor wanted
  // that sheet.
  void start_element(const parser_element& e) {
    if (e.ns == "table" && e.name == "table") {
      if (table_depth_++ == 0) StartSheet();
    } else if (table_depth_ == 1 && reading_) {
      StartInTable(e);
    }
    ClearAttributes();
  }

  void end_element(const parser_element& e) {
    // The depth drops before the check below, so closing a nested table brings reading back to
    // depth 1.
    if (e.ns == "table" && e.name == "table") {
      --table_depth_;
      return;
    }
    if (table_depth_ != 1 || !reading_) return;
    if (e.ns == "office" && e.name == "annotation") {
      // Annotation elements are counted, so every element inside a comment is ignored until the
      // comment closes.
      --annotation_;
    } else if (annotation_ > 0) {
      return;  // inside a comment
    } else if (in_cell_ && e.ns == "text" && (e.name == "p" || e.name == "h")) {
      --paragraph_;
    } else if (e.ns == "table" && (e.name == "table-cell" || e.name == "covered-table-cell")) {
      EndCell();
    } else if (e.ns == "table" && e.name == "table-row") {
      EndRow();
    }
  }

  void characters(std::string_view text, bool /*transient*/) {
    if (table_depth_ == 1 && in_cell_ && paragraph_ > 0 && annotation_ == 0) text_ += text;
  }

 private:
  void StartSheet() {
    const SheetAction action = visit_.sheet(sheets_++);
    // Stop unwinds the parser up to ReadTables. Any other answer than kRead skips the rows but
    // still tracks the table depth.
    if (action == SheetAction::kStop) throw Stop{};
    reading_ = action == SheetAction::kRead;
    // Column styles and the row count belong to one sheet.
    column_styles_.clear();
    row_ = 0;
  }

  void StartInTable(const parser_element& e) {
    if (e.ns == "office" && e.name == "annotation") {
      ++annotation_;
    } else if (annotation_ > 0) {
      return;  // a comment's text is no value
    } else if (e.ns == "table" && e.name == "table-column") {
      const std::string* style = Attribute("default-cell-style-name", "table");
      const std::uint64_t repeat =
          Repeat(Attribute("number-columns-repeated", "table"), kMaxSheetColumns);
      // Each repeated column gets its own entry, so a column index finds its default cell style.
      // The list never grows past kMaxSheetColumns.
      for (std::uint64_t i = 0; i < repeat && column_styles_.size() < kMaxSheetColumns; ++i) {
        column_styles_.push_back(style != nullptr ? *style : "");
      }
    } else if (e.ns == "table" && e.name == "table-row") {
      row_repeat_ = Repeat(Attribute("number-rows-repeated", "table"), kMaxSheetRows);
      cells_.clear();
      column_ = 0;
    } else if (e.ns == "table" && (e.name == "table-cell" || e.name == "covered-table-cell")) {
      StartCell(e.name == "covered-table-cell");
    } else if (in_cell_ && e.ns == "text") {
      if (e.name == "p" || e.name == "h") {
        // Paragraphs after the first are joined with a newline, so two text:p elements "a" and "b"
        // give "a\nb".
        if (paragraphs_++ > 0) text_ += '\n';
        ++paragraph_;
      } else if (e.name == "s") {
        // text:s stands for c blanks, or one blank without c, with at most 1024 blanks.
        text_.append(static_cast<std::size_t>(Repeat(Attribute("c", "text"), 1024)), ' ');
      } else if (e.name == "tab") {
        text_ += '\t';
      } else if (e.name == "line-break") {
        text_ += '\n';
      }
    }
  }

  void StartCell(bool covered) {
    in_cell_ = true;
    covered_ = covered;
    cell_repeat_ = Repeat(Attribute("number-columns-repeated", "table"), kMaxSheetColumns);
    const auto get = [this](std::string_view name, std::string_view ns) {
      const std::string* value = Attribute(name, ns);
      return value != nullptr ? std::optional<std::string>(*value) : std::nullopt;
    };
    value_type_ = get("value-type", "office").value_or("");
    calc_type_ = get("value-type", "calcext").value_or("");
    value_ = get("value", "office");
    date_ = get("date-value", "office");
    time_ = get("time-value", "office");
    boolean_ = get("boolean-value", "office");
    string_ = get("string-value", "office");
    style_ = get("style-name", "table");
    formula_ = Attribute("formula", "table") != nullptr;
    text_.clear();
    paragraphs_ = 0;
  }

  // The file writes down what the sheet shows ("1,234.50 €", "(12)",
  // "4:17 PM"): that is the cell's text, its value the price.
  void Shown(SheetCell& cell) const {
    // When the file's shown text differs from the formatted value, the shown text becomes the
    // cell's text and the formatted value moves to price. Example: 1234.5 formatted "1234.50",
    // shown "1,234.50 €", gives text "1,234.50 €" and price "1234.50".
    if (paragraphs_ > 0 && text_ != cell.text) cell.price = std::exchange(cell.text, text_);
  }

  SheetCell CellValue() const {
    SheetCell cell;
    if (covered_) return cell;  // hidden under a merged cell
    // An error is checked before the value types, so an error cell never yields a number.
    if (calc_type_ == "error") {
      cell.problem = "it shows the error " + text_;
    } else if (value_type_ == "float" || value_type_ == "currency" || value_type_ == "percentage") {
      const auto number = value_ ? ParseDouble(*value_) : std::nullopt;
      if (!number) Damaged("a number cell holds '" + value_.value_or("").substr(0, 40) + "'");
      // The cell's own style wins, then its column's default style. With neither, the empty name
      // gives General.
      NumberFormat format = styles_.FormatOf(style_.value_or(
          column_ < column_styles_.size() ? column_styles_[column_] : std::string()));
      // A percentage cell whose style is not a percentage format is shown as a percentage with 13
      // decimals.
      if (value_type_ == "percentage" && format.kind != NumberFormat::Kind::kPercent) {
        format = NumberFormat{};
        format.kind = NumberFormat::Kind::kPercent;
        format.decimals = 13;
      }
      if (!format.unfollowed.empty()) visit_.unfollowed(format.unfollowed);
      cell.text = NumberText(*number, format);
      Shown(cell);
    } else if (value_type_ == "date") {
      cell.text = date_.value_or("");
      // The 'T' between the date and the time becomes a blank.
      if (cell.text.size() > 10 && cell.text[10] == 'T') cell.text[10] = ' ';
    } else if (value_type_ == "time") {
      cell.text = TimeText(time_.value_or(""));
      Shown(cell);
    } else if (value_type_ == "boolean") {
      cell.text = BooleanText(boolean_.value_or("") == "true");
    } else if (value_type_ == "string") {
      // office:string-value, when present, wins over the paragraph text.
      cell.text = string_.value_or(text_);
    } else if (formula_) {
      cell.problem = kFormulaNeverSaved;
    }
    return cell;
  }

  void EndCell() {
    in_cell_ = false;
    SheetCell cell = CellValue();
    // Empty cells only move the column on. A repeated cell is stored only up to the last column
    // the visitor wants. Example: column 2, repeat 1000, only columns below 5 wanted: cells 2 to 4
    // are filled, and cells_ grows to 5 entries.
    if (!cell.text.empty() || !cell.problem.empty()) {
      if (column_ + cell_repeat_ > kMaxSheetColumns) Damaged("a row has too many cells");
      std::uint64_t end = column_ + cell_repeat_;
      while (end > column_ && !visit_.Wanted(end - 1)) --end;  // past the wanted columns
      if (end > column_ && end > cells_.size()) cells_.resize(static_cast<std::size_t>(end));
      for (std::uint64_t i = column_; i < end; ++i) cells_[i] = cell;
    }
    // The column moves past every repeat, even when nothing was stored, and is capped so it cannot
    // wrap.
    column_ = std::min<std::uint64_t>(column_ + cell_repeat_, kMaxSheetColumns);
  }

  void EndRow() {
    // A row with no stored cells only adds to the row count and never reaches the visitor. This is
    // how a million repeated empty rows cost nothing.
    if (cells_.empty()) {
      row_ = std::min<std::uint64_t>(row_ + row_repeat_, kMaxSheetRows);
      return;
    }
    if (row_ + row_repeat_ > kMaxSheetRows) Damaged("it has more rows than a sheet holds");
    // Each repeat gets its own copy, numbered from 1. A false answer ends the row loop and the
    // reading of this sheet.
    for (std::uint64_t i = 0; i < row_repeat_ && reading_; ++i) {
      std::vector<SheetCell> copy = cells_;
      reading_ = visit_.row(static_cast<std::uint32_t>(++row_), copy);
    }
  }

  const OdsStylesHandler& styles_;
  const SheetVisitor& visit_;
  std::size_t sheets_ = 0;  // sheets begun so far
  bool reading_ = false;    // the rows of the sheet being parsed are wanted
  int table_depth_ = 0;
  // Depth of open office:annotation elements in the current cell.
  int annotation_ = 0;
  std::vector<std::string> column_styles_;
  std::uint64_t row_ = 0;  // rows done
  std::uint64_t row_repeat_ = 1;
  std::uint64_t column_ = 0;
  std::uint64_t cell_repeat_ = 1;
  std::vector<SheetCell> cells_;
  bool in_cell_ = false;
  bool covered_ = false;
  bool formula_ = false;
  // paragraph_ is the depth of open text:p or text:h elements, where characters count. paragraphs_
  // counts those begun in this cell, which Shown uses to tell whether the file wrote any shown
  // text.
  int paragraph_ = 0;
  int paragraphs_ = 0;
  std::string text_;
  std::string value_type_, calc_type_;
  std::optional<std::string> value_, date_, time_, boolean_, string_, style_;
};

// Parses the content twice: once for the sheet names, which the visitor gets first, and once for
// the rows. A document with no top-level table is an error.
void ReadTables(const std::string& content, std::string_view part, const OdsStylesHandler& styles,
                const SheetVisitor& visit) {
  TableNamesHandler names;
  ParseXml(content, names, part);
  if (names.names.empty()) throw SourceError("it has no worksheet");
  visit.names(names.names);
  TableHandler tables(styles, visit);
  try {
    ParseXml(content, tables, part);
  } catch (const TableHandler::Stop&) {
    // the rest of the workbook is not wanted
  }
}

}  // namespace

void ReadOdsSheets(std::string_view zip_bytes, const SheetVisitor& visit) {
  const ZipParts zip(zip_bytes);
  // The mimetype part is checked only when present.
  if (zip.Has("mimetype") &&
      zip.Read("mimetype").find("opendocument.spreadsheet") == std::string::npos) {
    throw SourceError("it is an OpenDocument file but not a spreadsheet");
  }
  OdsStylesHandler styles;
  // Both parts feed one styles handler, so cell styles in content.xml can name data styles from
  // styles.xml.
  if (zip.Has("styles.xml")) ParseXml(zip.Read("styles.xml"), styles, "styles.xml");
  const std::string content = zip.Read("content.xml");
  ParseXml(content, styles, "content.xml");
  ReadTables(content, "content.xml", styles, visit);
}

void ReadFlatOdsSheets(const std::string& xml, const SheetVisitor& visit) {
  // A flat document holds styles and sheets in one XML text, which is parsed once for styles and
  // then by ReadTables.
  OdsStylesHandler styles;
  ParseXml(xml, styles, "the document");
  ReadTables(xml, "the document", styles, visit);
}

}  // namespace price_list
