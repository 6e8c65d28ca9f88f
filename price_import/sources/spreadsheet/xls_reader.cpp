// The worksheets of an Excel 5/95 (BIFF5) or 97-2003 (BIFF8) workbook, read
// from its own records (xls_records.h): the compound file's Book or Workbook
// stream holds the workbook's globals (its code page, shared strings, number
// formats, cell formats, the sheets' places) and then each sheet's cell
// records. A formula cell gives the value saved with it, a number the text
// its format shows (cell_text.h), a text its characters whatever formatting
// runs it has. This reads untrusted bytes, in the import's limited child
// process, and is fuzzed.
#include <algorithm>
#include <map>
#include <optional>
#include <vector>

#include "price_import/sources/source_error.h"
#include "price_import/sources/spreadsheet/cell_text.h"
#include "price_import/sources/spreadsheet/compound_file.h"
#include "price_import/sources/spreadsheet/sheet_reader.h"
#include "price_import/sources/spreadsheet/xls_records.h"

namespace price_list {

namespace {

using namespace xls;  // NOLINT(google-build-using-namespace): the records' names

struct Sheet {
  std::string name;
  std::uint32_t at;  // its BOF's offset in the stream
};

class Workbook {
 public:
  explicit Workbook(std::string_view stream) : stream_(stream) { ReadGlobals(); }

  const std::vector<Sheet>& Sheets() const { return sheets_; }

  // Reads sheet `index`'s cells, handing `visit` its rows in order.
  void ReadSheet(std::size_t index, const SheetVisitor& visit) const;

  bool Biff5() const { return version_ == kBiff5; }
  // A cell record's text (LABEL, RSTRING, STRING) from byte `at` of `b`
  // with the CONTINUE records that follow it.
  std::string CellText(std::string_view b, std::size_t at,
                       const std::vector<std::string_view>& more) const;
  const std::vector<std::string>& Shared() const { return shared_; }
  bool Date1904() const { return date1904_; }
  const NumberFormat& FormatOf(std::uint32_t xf) const {
    static const NumberFormat kGeneral;
    return xf < formats_.size() ? formats_[xf] : kGeneral;
  }

 private:
  void ReadGlobals();
  void ReadGlobal(const Record& record, Records& records);

  std::string_view stream_;
  std::uint32_t version_ = kBiff8;
  std::uint32_t code_page_ = 1252;  // BIFF5's texts' (CODEPAGE)
  bool date1904_ = false;
  std::map<std::uint32_t, std::string> codes_;  // FORMAT: number -> code
  std::vector<std::uint32_t> xf_formats_;       // XF index -> format number
  std::vector<NumberFormat> formats_;           // XF index -> its format
  std::vector<std::string> shared_;             // SST
  std::vector<Sheet> sheets_;
};

void Workbook::ReadGlobals() {
  Records records(stream_, 0);
  Record record{};
  if (!records.Next(record) || record.type != kBof ||
      (U16(record.body, 0) != kBiff8 && U16(record.body, 0) != kBiff5)) {
    throw SourceError(
        "it is a workbook older than Excel 5, which this program does not read: save it as "
        ".xlsx and import that");
  }
  version_ = U16(record.body, 0);
  while (records.Next(record) && record.type != kEof) ReadGlobal(record, records);
  if (sheets_.empty()) throw SourceError("it has no worksheet");
  formats_.reserve(xf_formats_.size());
  for (const std::uint32_t format : xf_formats_) {
    const auto code = codes_.find(format);
    formats_.push_back(code != codes_.end() ? ParseFormatCode(code->second)
                                            : BuiltinFormat(static_cast<int>(format)));
  }
}

void Workbook::ReadGlobal(const Record& record, Records& records) {
  const std::string_view b = record.body;
  switch (record.type) {
    case kFilePass:
      throw SourceError("it is protected with a password (save it without one)");
    case kCodePage:
      code_page_ = U16(b, 0);
      break;
    case kFormat:
      if (Biff5()) {
        codes_[U16(b, 0)] = ByteString(b, 2, 1, code_page_);
      } else {
        Pieces text({b.size() >= 2 ? b.substr(2) : b});
        codes_[U16(b, 0)] = text.UnicodeString(2, false);
      }
      break;
    case kXf:
      xf_formats_.push_back(U16(b, 2));
      break;
    case kDateMode:
      date1904_ = U16(b, 0) == 1;
      break;
    case kBoundSheet: {
      // Only worksheets (type 0): charts and macro sheets hold no rows.
      if (b.size() < 8) Unreadable("list of sheets");
      Pieces name({b.substr(6)});
      std::string text = Biff5() ? ByteString(b, 6, 1, code_page_) : name.UnicodeString(1, false);
      if (b[5] == 0) sheets_.push_back({std::move(text), U32(b, 0)});
      break;
    }
    case kSst: {
      std::vector<std::string_view> bodies{b.size() >= 8 ? b.substr(8) : ""};
      const std::uint32_t count = U32(b, 4);
      for (const std::string_view more : records.Continues()) bodies.push_back(more);
      Pieces texts(std::move(bodies));
      for (std::uint32_t i = 0; i < count && !texts.AtEnd(); ++i) {
        shared_.push_back(texts.UnicodeString(2, true));
      }
      break;
    }
    default:
      break;
  }
}

std::string Workbook::CellText(std::string_view b, std::size_t at,
                               const std::vector<std::string_view>& more) const {
  if (Biff5()) return ByteString(b, at, 2, code_page_);
  std::vector<std::string_view> bodies{b.substr(std::min(at, b.size()))};
  bodies.insert(bodies.end(), more.begin(), more.end());
  Pieces text(std::move(bodies));
  return text.UnicodeString(2, false);
}

// The row a cell record is in, for the records that hold cells.
std::optional<std::uint32_t> CellRow(const Record& record) {
  switch (record.type) {
    case kNumber:
    case kRk:
    case kMulRk:
    case kLabel:
    case kLabelSst:
    case kRString:
    case kBoolErr:
    case kFormula:
      return U16(record.body, 0);
    default:
      return std::nullopt;
  }
}

// The cells of one sheet, gathered row by row. Spreadsheet programs write
// the rows in order and each is handed on when the next begins; a file whose
// rows come out of order (some programs' exports) is gathered whole first
// and handed on in order, as spreadsheet programs show it.
class SheetCells {
 public:
  SheetCells(const SheetVisitor& visit, bool in_order) : visit_(visit), in_order_(in_order) {}

  // False once the visitor wants no more rows.
  bool Wanted() const { return wanted_; }

  SheetCell& At(std::uint32_t r, std::uint32_t c) {
    if (r >= kMaxSheetRows || c >= kMaxSheetColumns) Unreadable("sheet records");
    std::vector<SheetCell>* cells = &cells_;
    if (!in_order_) {
      cells = &all_[r + 1];
    } else if (r + 1 != row_) {
      if (r + 1 < row_) Unreadable("sheet's rows, which are out of order,");
      if (row_ != 0 && wanted_) wanted_ = visit_.row(row_, cells_);
      row_ = r + 1;
      cells_.clear();
    }
    if (!visit_.Wanted(c)) {
      scratch_ = SheetCell{};  // a cell past the wanted columns
      return scratch_;
    }
    if (cells->size() <= c) cells->resize(c + 1);
    return (*cells)[c];
  }

  void Finish() {
    if (in_order_) {
      if (row_ != 0 && wanted_) visit_.row(row_, cells_);
      return;
    }
    for (auto& [row, cells] : all_) {
      if (!visit_.row(row, cells)) return;
    }
  }

 private:
  const SheetVisitor& visit_;
  bool in_order_;
  bool wanted_ = true;
  std::uint32_t row_ = 0;  // the row being gathered, from 1; 0 before any
  std::vector<SheetCell> cells_;
  std::map<std::uint32_t, std::vector<SheetCell>> all_;  // out of order: every row
  SheetCell scratch_;
};

// Whether a sheet's cell records come row after row, never back.
bool RowsInOrder(std::string_view stream, std::uint32_t at) {
  Records records(stream, at);
  Record record{};
  std::uint32_t last = 0;
  while (records.Next(record) && record.type != kEof) {
    const auto row = CellRow(record);
    if (!row) continue;
    if (*row < last) return false;
    last = *row;
  }
  return true;
}

// One cell record into `cells`. A formula whose text result is in the
// STRING record that follows leaves its place in `formula_text`.
// A number cell as its format shows it.
void NumberCell(const Workbook& book, const SheetVisitor& visit, SheetCell& into, double value,
                std::uint32_t xf) {
  const NumberFormat& format = book.FormatOf(xf);
  if (!format.unfollowed.empty()) visit.unfollowed(format.unfollowed);
  PutNumber(into, value, format, book.Date1904());
}

// A FORMULA record: its cell as its saved result shows it; a text result's
// cell is named in `formula_text`, for the STRING record that follows.
void FormulaCell(const Workbook& book, const SheetVisitor& visit, std::string_view b,
                 SheetCells& cells,
                 std::optional<std::pair<std::uint32_t, std::uint32_t>>& formula_text) {
  if (b.size() < 20) Unreadable("sheet records");
  const std::uint32_t r = U16(b, 0);
  const std::uint32_t column = U16(b, 2);
  SheetCell& c = cells.At(r, column);
  // The saved result: a number, or (its last two bytes 0xFFFF) a kind
  // in its first byte: 0 a text in the STRING record that follows, 1 a
  // boolean, 2 an error, 3 an empty text.
  if (U16(b, 12) != 0xFFFF) {
    NumberCell(book, visit, c, Double(b, 6), U16(b, 4));
  } else if (b[6] == 0) {
    formula_text.emplace(r, column);
  } else if (b[6] == 1) {
    c.text = BooleanText(b[8] != 0);
  } else if (b[6] == 2) {
    c.problem = "it shows the error " + ErrorText(static_cast<unsigned char>(b[8]));
  }
}

void ReadCell(const Workbook& book, const Record& record, Records& records,
              const SheetVisitor& visit, SheetCells& cells,
              std::optional<std::pair<std::uint32_t, std::uint32_t>>& formula_text) {
  const std::string_view b = record.body;
  const auto number = [&](SheetCell& into, double value, std::uint32_t xf) {
    NumberCell(book, visit, into, value, xf);
  };
  switch (record.type) {
    case kNumber:
      number(cells.At(U16(b, 0), U16(b, 2)), Double(b, 6), U16(b, 4));
      break;
    case kRk:
      number(cells.At(U16(b, 0), U16(b, 2)), RkValue(U32(b, 6)), U16(b, 4));
      break;
    case kMulRk: {
      if (b.size() < 6) Unreadable("sheet records");
      const std::uint32_t r = U16(b, 0);
      const std::uint32_t first = U16(b, 2);
      for (std::size_t i = 0; 4 + 6 * i + 6 <= b.size() - 2; ++i) {
        number(cells.At(r, first + static_cast<std::uint32_t>(i)), RkValue(U32(b, 4 + 6 * i + 2)),
               U16(b, 4 + 6 * i));
      }
      break;
    }
    case kLabelSst: {
      const std::uint32_t i = U32(b, 6);
      if (i >= book.Shared().size()) Unreadable("shared texts");
      cells.At(U16(b, 0), U16(b, 2)).text = book.Shared()[i];
      break;
    }
    case kLabel:
    case kRString:
      if (b.size() < 6) Unreadable("sheet records");
      cells.At(U16(b, 0), U16(b, 2)).text = book.CellText(b, 6, records.Continues());
      break;
    case kBoolErr: {
      if (b.size() < 8) Unreadable("sheet records");
      SheetCell& c = cells.At(U16(b, 0), U16(b, 2));
      const auto value = static_cast<unsigned char>(b[6]);
      if (b[7] != 0) {
        c.problem = "it shows the error " + ErrorText(value);
      } else {
        c.text = BooleanText(value != 0);
      }
      break;
    }
    case kFormula:
      FormulaCell(book, visit, b, cells, formula_text);
      break;
    default:
      break;
  }
}

void Workbook::ReadSheet(std::size_t index, const SheetVisitor& visit) const {
  Records records(stream_, sheets_[index].at);
  Record record{};
  if (!records.Next(record) || record.type != kBof) Unreadable("sheet records");
  SheetCells cells(visit, RowsInOrder(stream_, sheets_[index].at));
  std::optional<std::pair<std::uint32_t, std::uint32_t>> formula_text;
  while (cells.Wanted() && records.Next(record) && record.type != kEof) {
    if (record.type == kString && formula_text) {
      cells.At(formula_text->first, formula_text->second).text =
          CellText(record.body, 0, records.Continues());
      formula_text.reset();
    } else if (record.type == kDimensions) {
      // The rows it holds: 32 bits wide from BIFF8 on, 16 before.
      visit.size(std::min(Biff5() ? U16(record.body, 2) : U32(record.body, 4), kMaxSheetRows));
    } else {
      ReadCell(*this, record, records, visit, cells, formula_text);
    }
  }
  cells.Finish();
}

}  // namespace

void ReadXlsSheets(std::string_view file, const SheetVisitor& visit) {
  CompoundFile compound(file);
  // Excel 97 and later name the stream Workbook; Excel 5/95, Book.
  std::optional<std::string> stream = compound.Stream("Workbook");
  if (!stream) stream = compound.Stream("Book");
  // An .xlsx or .xlsm protected with a password is stored encrypted inside
  // a compound file (MS-OFFCRYPTO): its package is no workbook to read.
  if (!stream && compound.Stream("EncryptionInfo")) {
    throw SourceError(
        "it is protected with a password (an encrypted .xlsx or .xlsm workbook): open it in the "
        "spreadsheet program, save it without a password, and import that");
  }
  if (!stream) {
    throw SourceError(
        "it is a compound file without a workbook in it (no Workbook or Book stream): open it "
        "in the program that made it, save it as .xlsx, and import that");
  }
  const Workbook workbook(*stream);
  std::vector<std::string> names;
  for (const Sheet& sheet : workbook.Sheets()) names.push_back(sheet.name);
  visit.names(names);
  for (std::size_t i = 0; i < names.size(); ++i) {
    const SheetAction action = visit.sheet(i);
    if (action == SheetAction::kStop) return;
    if (action == SheetAction::kRead) workbook.ReadSheet(i, visit);
  }
}

}  // namespace price_list
