// One worksheet of an Office Open XML workbook (.xlsx, .xlsm): the parts are
// found through the package's relationships, which may name them relatively
// ("worksheets/sheet1.xml", as spreadsheet programs write) or absolutely
// ("/xl/worksheets/sheet1.xml", as openpyxl and other libraries write), and
// text cells may be shared strings or inline strings.
#include <atomic>
#include <charconv>
#include <condition_variable>
#include <exception>
#include <future>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>

#include "tools/price_list/source_error.h"
#include "tools/price_list/spreadsheet/cell_text.h"
#include "tools/price_list/spreadsheet/sheet_reader.h"
#include "tools/price_list/spreadsheet/zip_xml.h"

namespace price_list {

namespace {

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
std::string DecodeEscapes(std::string text) {
  std::size_t at = text.find("_x");
  if (at == std::string::npos) return text;
  std::string out;
  std::size_t from = 0;
  for (; at != std::string::npos; at = text.find("_x", at + 1)) {
    if (at < from || at + 7 > text.size() || text[at + 6] != '_') continue;
    unsigned value = 0;
    const char* digits = text.data() + at + 2;
    if (std::from_chars(digits, digits + 4, value, 16).ptr != digits + 4) continue;
    out.append(text, from, at - from);
    AppendUtf16Unit(out, static_cast<std::uint16_t>(value));  // four hex digits
    from = at + 7;
  }
  out.append(text, from, std::string::npos);
  return out;
}

// "xl/worksheets/sheet1.xml" for target "worksheets/sheet1.xml" of a part in
// "xl/"; an absolute target is taken from the package's root.
std::string ResolveTarget(std::string_view from_dir, std::string_view target) {
  std::string path = target.starts_with('/') ? std::string(target.substr(1))
                                             : std::string(from_dir) + std::string(target);
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t slash = std::min(path.find('/', start), path.size());
    const std::string part = path.substr(start, slash - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = slash + 1;
  }
  std::string resolved;
  for (const std::string& part : parts) resolved += (resolved.empty() ? "" : "/") + part;
  return resolved;
}

std::string DirectoryOf(std::string_view part) {
  const std::size_t slash = part.rfind('/');
  return slash == std::string_view::npos ? std::string() : std::string(part.substr(0, slash + 1));
}

struct Relationship {
  std::string id, type, target;  // target resolved to a part name
};

class RelationshipsHandler : public XmlHandler {
 public:
  explicit RelationshipsHandler(std::string from_dir) : from_dir_(std::move(from_dir)) {}
  void start_element(const parser_element& e) {
    if (e.name == "Relationship") {
      const std::string* id = Attribute("Id");
      const std::string* type = Attribute("Type");
      const std::string* target = Attribute("Target");
      const std::string* mode = Attribute("TargetMode");
      if (id != nullptr && type != nullptr && target != nullptr &&
          (mode == nullptr || *mode != "External")) {
        found.push_back({*id, *type, ResolveTarget(from_dir_, *target)});
      }
    }
    ClearAttributes();
  }
  std::vector<Relationship> found;

 private:
  std::string from_dir_;
};

std::vector<Relationship> ReadRelationships(const ZipParts& zip, std::string_view part) {
  const std::string dir = DirectoryOf(part);
  const std::string name(part.substr(dir.size()));
  const std::string rels = dir + "_rels/" + name + ".rels";
  RelationshipsHandler handler(dir);
  if (zip.Has(rels)) ParseXml(zip.Read(rels), handler, rels);
  return std::move(handler.found);
}

const Relationship* OfType(const std::vector<Relationship>& all, std::string_view type_end) {
  for (const Relationship& r : all) {
    if (r.type.ends_with(type_end)) return &r;
  }
  return nullptr;
}

class WorkbookHandler : public XmlHandler {
 public:
  void start_element(const parser_element& e) {
    if (e.name == "sheet") {
      const std::string* name = Attribute("name");
      const std::string* id = Attribute("id", "r");
      if (name == nullptr || id == nullptr) Damaged("a sheet in its workbook has no name");
      names.push_back(*name);
      ids.push_back(*id);
    } else if (e.name == "workbookPr") {
      const std::string* system = Attribute("date1904");
      date1904 = system != nullptr && (*system == "1" || *system == "true");
    }
    ClearAttributes();
  }
  std::vector<std::string> names, ids;
  bool date1904 = false;
};

// Number formats by cell style (the s of a cell): the workbook's own codes
// by number, and the built-in ones.
class XlsxStylesHandler : public XmlHandler {
 public:
  void start_element(const parser_element& e) {
    if (e.name == "numFmt") {
      const std::string* id = Attribute("numFmtId");
      const std::string* code = Attribute("formatCode");
      const auto number = id != nullptr ? ParseNumber<int>(*id) : std::nullopt;
      if (number && code != nullptr) codes_[*number] = *code;
    } else if (e.name == "cellXfs") {
      in_cell_xfs_ = true;
    } else if (e.name == "xf" && in_cell_xfs_) {
      const std::string* id = Attribute("numFmtId");
      format_ids_.push_back(id != nullptr ? ParseNumber<int>(*id).value_or(0) : 0);
    }
    ClearAttributes();
  }
  void end_element(const parser_element& e) {
    if (e.name == "cellXfs") in_cell_xfs_ = false;
  }
  std::vector<NumberFormat> Formats() const {
    std::vector<NumberFormat> formats;
    for (const int id : format_ids_) {
      const auto code = codes_.find(id);
      formats.push_back(code != codes_.end() ? ParseFormatCode(code->second) : BuiltinFormat(id));
    }
    return formats;
  }

 private:
  std::map<int, std::string> codes_;
  std::vector<int> format_ids_;
  bool in_cell_xfs_ = false;
};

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

// Where a list of items (a sheet's rows, the shared texts) may be cut in
// two: `begin`, just after `open`; `cut`, the first `item` from the middle
// of the list on; `close`, the list's last `end`. nullopt where the part
// holds markup declarations (text there that looks like a tag may be none)
// or the list has no item after its middle.
struct ListCut {
  std::size_t begin, cut, close;
};
std::optional<ListCut> FindListCut(std::string_view text, std::string_view open,
                                   std::string_view item, std::string_view end) {
  if (HoldsTagStart(text, '!')) return std::nullopt;  // a comment, CDATA: tags may be none
  const std::size_t found = text.find(open);
  const std::size_t close = text.rfind(end);
  if (found == std::string_view::npos || close == std::string_view::npos || close < found)
    return std::nullopt;
  const std::size_t begin = found + open.size();
  const std::size_t cut = text.find(item, begin + (close - begin) / 2);
  if (cut == std::string_view::npos || cut >= close) return std::nullopt;
  return ListCut{begin, cut, close};
}

// The shared texts of a large workbook in two halves at once: the <si>
// items from one near the middle on, on a thread of their own, as a part of
// their own. Each half is read only as far as its parser says it is well
// formed; the cut counts only if the first half, read alone, reaches its
// root's end right at the cut with nothing else open, and the second its own
// end likewise: the whole part would then give the same texts. nullopt when
// it does not (the part is then read whole, for its own message if any).
std::optional<std::vector<std::string>> ReadSharedStringsInHalves(const std::string& xml,
                                                                  const std::string& part) {
  constexpr std::string_view kItem = "<si>";
  constexpr std::string_view kRoot = "<sst>";
  constexpr std::string_view kRootEnd = "</sst>";
  const std::string_view text = xml;
  const std::optional<ListCut> found = FindListCut(text, kItem, kItem, kRootEnd);
  if (!found) return std::nullopt;
  const std::size_t cut = found->cut;
  const std::size_t close = found->close;
  std::string later_text;
  later_text.reserve(kRoot.size() + (close - cut) + kRootEnd.size() + kParserGuard.size());
  later_text.append(kRoot).append(text.substr(cut, close - cut));
  SharedStringsHandler later(later_text.size());
  later_text.append(kRootEnd);
  std::string earlier_text;
  earlier_text.reserve(cut + (text.size() - close) + kParserGuard.size());
  earlier_text.append(text.substr(0, cut)).append(text.substr(close));
  SharedStringsHandler earlier(cut - DocumentStart(earlier_text, part));
  std::future<bool> later_read = std::async(std::launch::async, [&] {
    try {
      ParseXml(std::move(later_text), later, part);
    } catch (const SourceError&) {
      return false;
    }
    return later.ends_clean;
  });
  try {
    ParseXml(std::move(earlier_text), earlier, part);
  } catch (const SourceError&) {
    later_read.wait();
    return std::nullopt;
  }
  if (!later_read.get() || !earlier.ends_clean) return std::nullopt;
  earlier.strings.insert(earlier.strings.end(), std::make_move_iterator(later.strings.begin()),
                         std::make_move_iterator(later.strings.end()));
  return std::move(earlier.strings);
}

std::vector<std::string> ReadSharedStrings(std::string xml, const std::string& part,
                                           std::size_t halves_from) {
  if (xml.size() >= halves_from) {
    if (auto texts = ReadSharedStringsInHalves(xml, part)) return std::move(*texts);
  }
  SharedStringsHandler whole;
  ParseXml(std::move(xml), whole, part);
  return std::move(whole.strings);
}

// Column (from 0) and row of a reference such as "AB12"; nullopt if it is none.
std::optional<std::pair<std::uint32_t, std::uint32_t>> ParseReference(std::string_view ref) {
  std::uint64_t column = 0;
  std::size_t i = 0;
  for (; i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z' && column <= kMaxSheetColumns; ++i) {
    column = column * 26 + static_cast<std::uint64_t>(ref[i] - 'A' + 1);
  }
  if (i == 0 || column > kMaxSheetColumns) return std::nullopt;
  const auto row = ParseNumber<std::uint32_t>(ref.substr(i));
  if (!row || *row == 0 || *row > kMaxSheetRows) return std::nullopt;
  return std::make_pair(static_cast<std::uint32_t>(column - 1), *row);
}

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

// A large sheet is read in two halves at once: its rows from one near the
// middle on are read on a thread of their own and kept, while this thread
// reads the rows before it and hands them on; the kept rows are handed on
// after them. The sheet is cut only where the cut is sure to fall between
// two rows: it holds no comment or CDATA, the rows stand in a plain
// <sheetData>, and the row cut at follows a row's end and gives its number.
//
// CutSheet: the second half's rows, taken out of `xml` as a sheet of their
// own; nullopt (and `xml` as it was) where the sheet is not cut.
std::optional<std::string> CutSheet(std::string& xml) {
  constexpr std::string_view kOpen = "<sheetData>";
  constexpr std::string_view kClose = "</sheetData>";
  const std::string_view text = xml;
  const std::optional<ListCut> found = FindListCut(text, kOpen, "<row r=\"", kClose);
  if (!found) return std::nullopt;
  const auto [rows, cut, close] = *found;
  std::string_view before = text.substr(rows, cut - rows);
  while (!before.empty() && (before.back() == ' ' || before.back() == '\n' ||
                             before.back() == '\r' || before.back() == '\t')) {
    before.remove_suffix(1);
  }
  if (!before.ends_with("</row>")) return std::nullopt;
  constexpr std::string_view kSheetStart = "<worksheet><sheetData>";
  constexpr std::string_view kSheetEnd = "</sheetData></worksheet>";
  std::string second;
  second.reserve(kSheetStart.size() + (close - cut) + kSheetEnd.size() + kParserGuard.size());
  second.append(kSheetStart).append(text.substr(cut, close - cut)).append(kSheetEnd);
  xml.erase(cut, close - cut);  // only what follows the rows is moved
  return second;
}

// The rows of a sheet's second half, kept to be handed on, each with the
// number formats noted while it was read; and why the reading stopped short.
struct RowsKept {
  struct Row {
    std::uint32_t number;
    std::vector<SheetCell> cells;
    std::vector<std::string> unfollowed;
  };
  std::vector<Row> rows;
  std::exception_ptr failure;
};

// When the second half may be read, and which columns are wanted by then:
// the visitor tells its width once it has seen the header, in the first
// half; a second half not begun by the end of the first is read after it.
class HalfStart {
 public:
  void Go(std::optional<std::uint32_t> width) { Tell(true, width); }
  void Stop() { Tell(false, std::nullopt); }
  // Whether to read, and the width (nullopt: every column).
  std::pair<bool, std::optional<std::uint32_t>> Wait() {
    std::unique_lock lock(mutex_);
    told_.wait(lock, [&] { return said_; });
    return {go_, width_};
  }
  bool Said() {
    const std::lock_guard lock(mutex_);
    return said_;
  }

 private:
  void Tell(bool go, std::optional<std::uint32_t> width) {
    const std::lock_guard lock(mutex_);
    if (said_) return;
    said_ = true;
    go_ = go;
    width_ = width;
    told_.notify_all();
  }
  std::mutex mutex_;
  std::condition_variable told_;
  bool said_ = false;
  bool go_ = false;
  std::optional<std::uint32_t> width_;
};

RowsKept ReadKept(std::string xml, const std::string& part, const std::vector<std::string>& shared,
                  const std::vector<NumberFormat>& formats, bool date1904,
                  std::optional<std::uint32_t> width, const std::atomic<bool>& stop) {
  RowsKept kept;
  std::vector<std::string> unfollowed;
  SheetVisitor keep;
  keep.row = [&](std::uint32_t row, std::vector<SheetCell>& cells) {
    if (stop.load()) return false;
    kept.rows.push_back({row, std::move(cells), std::move(unfollowed)});
    unfollowed.clear();
    return true;
  };
  keep.unfollowed = [&](const std::string& format) { unfollowed.push_back(format); };
  keep.width = width ? &*width : nullptr;
  try {
    SheetHandler handler(shared, formats, date1904, keep);
    ParseXml(std::move(xml), handler, part);
  } catch (const SheetHandler::Enough&) {
  } catch (...) {
    kept.failure = std::current_exception();
  }
  return kept;
}

void ReadSheet(std::string xml, const std::string& part, const std::vector<std::string>& shared,
               const std::vector<NumberFormat>& formats, bool date1904, const SheetVisitor& visit,
               std::size_t halves_from) {
  std::optional<std::string> second_half;
  if (xml.size() >= halves_from) second_half = CutSheet(xml);
  if (!second_half) {
    SheetHandler handler(shared, formats, date1904, visit);
    try {
      ParseXml(std::move(xml), handler, part);
    } catch (const SheetHandler::Enough&) {
      // the rest of this sheet is not wanted
    }
    return;
  }
  const std::optional<std::uint32_t> width_before =
      visit.width != nullptr ? std::optional<std::uint32_t>(*visit.width) : std::nullopt;
  const auto width_now = [&] {
    return visit.width != nullptr ? std::optional<std::uint32_t>(*visit.width) : std::nullopt;
  };
  HalfStart start;
  std::atomic<bool> stop = false;
  std::future<RowsKept> second = std::async(std::launch::async, [&] {
    const auto [go, width] = start.Wait();
    if (!go) return RowsKept{};
    return ReadKept(std::move(*second_half), part, shared, formats, date1904, width, stop);
  });
  // Whatever ends the first half, the second is told and waited for.
  struct Ending {
    HalfStart& start;
    std::atomic<bool>& stop;
    std::future<RowsKept>& second;
    ~Ending() {
      stop = true;
      start.Stop();
      if (second.valid()) second.wait();
    }
  } ending{start, stop, second};
  // The first half, handed on as it is read; the second half may begin once
  // the visitor's width is known (when it has none, at once).
  std::uint32_t last_row = 0;
  SheetVisitor first = visit;
  first.row = [&](std::uint32_t row, std::vector<SheetCell>& cells) {
    last_row = row;
    const bool more = visit.row(row, cells);
    if (visit.width == nullptr || width_now() != width_before) start.Go(width_now());
    return more;
  };
  if (visit.width == nullptr) start.Go(std::nullopt);
  try {
    SheetHandler handler(shared, formats, date1904, first);
    ParseXml(std::move(xml), handler, part);
  } catch (const SheetHandler::Enough&) {
    return;
  }
  RowsKept kept;
  if (start.Said()) {
    kept = second.get();
  } else {
    start.Stop();
    second.wait();
    kept = ReadKept(std::move(*second_half), part, shared, formats, date1904, width_now(), stop);
  }
  if (!kept.rows.empty() && kept.rows.front().number <= last_row) {
    Damaged("its rows are out of order after row " + std::to_string(last_row));
  }
  for (RowsKept::Row& row : kept.rows) {
    for (const std::string& format : row.unfollowed) visit.unfollowed(format);
    if (!visit.row(row.number, row.cells)) return;
  }
  if (kept.failure) std::rethrow_exception(kept.failure);
}

}  // namespace

void ReadXlsxSheets(std::string_view zip_bytes, const SheetVisitor& visit,
                    std::size_t halves_from) {
  const ZipParts zip(zip_bytes);
  const std::vector<Relationship> package = ReadRelationships(zip, "");
  const Relationship* office = OfType(package, "/officeDocument");
  const std::string workbook_part = office != nullptr ? office->target : "xl/workbook.xml";
  // A binary workbook (.xlsb) keeps its parts as records, not XML.
  if (workbook_part.ends_with(".bin") || (!zip.Has(workbook_part) && zip.Has("xl/workbook.bin"))) {
    throw SourceError(
        "it is a binary workbook (.xlsb), which this program does not read: open it in the "
        "spreadsheet program, save it as an Excel workbook (.xlsx), and import that");
  }
  if (!zip.Has(workbook_part)) throw SourceError("it is a zip file but no .xlsx workbook");
  WorkbookHandler workbook;
  ParseXml(zip.Read(workbook_part), workbook, workbook_part);
  if (workbook.names.empty()) throw SourceError("it has no worksheet");
  const std::vector<Relationship> parts = ReadRelationships(zip, workbook_part);
  visit.names(workbook.names);

  std::optional<std::vector<NumberFormat>> formats;
  std::vector<std::string> shared;
  for (std::size_t i = 0; i < workbook.names.size(); ++i) {
    const SheetAction action = visit.sheet(i);
    if (action == SheetAction::kStop) return;
    if (action == SheetAction::kSkip) continue;
    const Relationship* sheet = nullptr;
    for (const Relationship& r : parts) {
      if (r.id == workbook.ids[i]) sheet = &r;
    }
    if (sheet == nullptr || !sheet->type.ends_with("/worksheet")) {
      Damaged("sheet '" + workbook.names[i] + "' is not a worksheet it holds");
    }
    std::future<std::string> sheet_text;
    if (!formats) {  // read once, for the first sheet that is read
      // Meanwhile that sheet is uncompressed and checked on a thread of its
      // own (through a zip reader of its own: one reads one part at a time):
      // the two are most of the work.
      sheet_text = std::async(std::launch::async, [zip_bytes, target = sheet->target] {
        return ZipParts(zip_bytes).Read(target);
      });
      XlsxStylesHandler styles;
      if (const Relationship* r = OfType(parts, "/styles")) {
        ParseXml(zip.Read(r->target), styles, r->target);
      }
      formats = styles.Formats();
      if (const Relationship* r = OfType(parts, "/sharedStrings")) {
        shared = ReadSharedStrings(zip.Read(r->target), r->target, halves_from);
      }
    }
    ReadSheet(sheet_text.valid() ? sheet_text.get() : zip.Read(sheet->target), sheet->target,
              shared, *formats, workbook.date1904, visit, halves_from);
  }
}

}  // namespace price_list
