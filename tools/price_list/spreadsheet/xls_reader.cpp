// The worksheets of an Excel 97-2003 (BIFF8) workbook, read from its own
// records: the compound file's Workbook stream holds the workbook's globals
// (shared strings, number formats, cell formats, the sheets' places) and
// then each sheet's cell records. A formula cell gives the value saved with
// it, a number the text its format shows (cell_text.h), a text its
// characters whatever formatting runs it has. Every length and offset is
// checked: this reads untrusted bytes, in the import's limited child
// process, and is fuzzed.
#include <cstring>
#include <map>
#include <optional>
#include <vector>

#include "tools/price_list/source_error.h"
#include "tools/price_list/spreadsheet/cell_text.h"
#include "tools/price_list/spreadsheet/compound_file.h"
#include "tools/price_list/spreadsheet/little_endian.h"
#include "tools/price_list/spreadsheet/sheet_reader.h"

namespace price_list {

namespace {

std::uint32_t U16(std::string_view b, std::size_t at) { return CheckedLe16(b, at, "records"); }

std::uint32_t U32(std::string_view b, std::size_t at) { return CheckedLe32(b, at, "records"); }

double Double(std::string_view b, std::size_t at) {
  if (at + 8 > b.size()) Unreadable("records");
  const std::uint64_t bits = Le64(b, at);
  double value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

constexpr std::uint32_t kBof = 0x0809;
constexpr std::uint32_t kEof = 0x000A;
constexpr std::uint32_t kFilePass = 0x002F;
constexpr std::uint32_t kContinue = 0x003C;
constexpr std::uint32_t kFormat = 0x041E;
constexpr std::uint32_t kXf = 0x00E0;
constexpr std::uint32_t kDateMode = 0x0022;
constexpr std::uint32_t kBoundSheet = 0x0085;
constexpr std::uint32_t kSst = 0x00FC;
constexpr std::uint32_t kDimensions = 0x0200;
constexpr std::uint32_t kNumber = 0x0203;
constexpr std::uint32_t kRk = 0x027E;
constexpr std::uint32_t kMulRk = 0x00BD;
constexpr std::uint32_t kLabel = 0x0204;
constexpr std::uint32_t kLabelSst = 0x00FD;
constexpr std::uint32_t kRString = 0x00D6;
constexpr std::uint32_t kBoolErr = 0x0205;
constexpr std::uint32_t kFormula = 0x0006;
constexpr std::uint32_t kString = 0x0207;

struct Record {
  std::uint32_t type;
  std::string_view body;
};

// The BIFF records of a stream, in order.
class Records {
 public:
  Records(std::string_view stream, std::size_t at) : stream_(stream), at_(at) {}
  bool Next(Record& record) {
    if (at_ + 4 > stream_.size()) return false;
    record.type = Le16(stream_, at_);
    const std::uint32_t size = Le16(stream_, at_ + 2);
    if (at_ + 4 + size > stream_.size()) Unreadable("records");
    record.body = stream_.substr(at_ + 4, size);
    at_ += 4 + size;
    return true;
  }
  // The bodies of the CONTINUE records that follow, if any.
  std::vector<std::string_view> Continues() {
    std::vector<std::string_view> bodies;
    Record next{};
    std::size_t before = at_;
    while (Next(next) && next.type == kContinue) {
      bodies.push_back(next.body);
      before = at_;
    }
    at_ = before;
    return bodies;
  }

 private:
  std::string_view stream_;
  std::size_t at_;
};

// A text that may run on from one record into CONTINUE records: at each
// record boundary within its characters the next record starts with a new
// byte saying whether they are 8 or 16 bits wide.
class Pieces {
 public:
  explicit Pieces(std::vector<std::string_view> bodies) : bodies_(std::move(bodies)) {}

  bool AtEnd() {
    while (piece_ < bodies_.size() && at_ >= bodies_[piece_].size()) {
      ++piece_;
      at_ = 0;
    }
    return piece_ >= bodies_.size();
  }

  std::uint32_t Byte() {
    Boundary();
    return static_cast<unsigned char>(bodies_[piece_][at_++]);
  }
  std::uint32_t Take16() { return Byte() | Byte() << 8U; }
  std::uint32_t Take32() { return Take16() | Take16() << 16U; }
  void Skip(std::uint64_t bytes) {
    while (bytes > 0) {
      Boundary();
      const std::size_t here = std::min<std::uint64_t>(bytes, bodies_[piece_].size() - at_);
      at_ += here;
      bytes -= here;
    }
  }

  // An XLUnicodeRichExtendedString (the form of shared strings and of
  // LABEL, RSTRING and STRING records' text), its count `count_bytes` wide.
  std::string UnicodeString(int count_bytes, bool rich_allowed) {
    const std::uint32_t count = count_bytes == 1 ? Byte() : Take16();
    const std::uint32_t flags = Byte();
    bool wide = (flags & 0x01U) != 0;
    const std::uint32_t runs = rich_allowed && (flags & 0x08U) != 0 ? Take16() : 0;
    const std::uint32_t extra = rich_allowed && (flags & 0x04U) != 0 ? Take32() : 0;
    std::string text;
    for (std::uint32_t i = 0; i < count; ++i) {
      if (at_ >= Current().size() && piece_ + 1 < bodies_.size()) {
        ++piece_;
        at_ = 0;
        wide = (Byte() & 0x01U) != 0;  // the characters go on in the next record
      }
      AppendUtf16Unit(text, static_cast<std::uint16_t>(wide ? Take16() : Byte()));
    }
    Skip(std::uint64_t{runs} * 4 + extra);  // formatting runs, phonetic text
    return text;
  }

 private:
  std::string_view Current() const { return piece_ < bodies_.size() ? bodies_[piece_] : ""; }
  void Boundary() {
    while (piece_ < bodies_.size() && at_ >= bodies_[piece_].size()) {
      ++piece_;
      at_ = 0;
    }
    if (piece_ >= bodies_.size()) Unreadable("texts");
  }

  std::vector<std::string_view> bodies_;
  std::size_t piece_ = 0;
  std::size_t at_ = 0;
};

std::string ErrorText(std::uint32_t code) {
  switch (code) {
    case 0x00:
      return "#NULL!";
    case 0x07:
      return "#DIV/0!";
    case 0x0F:
      return "#VALUE!";
    case 0x17:
      return "#REF!";
    case 0x1D:
      return "#NAME?";
    case 0x24:
      return "#NUM!";
    default:
      return "#N/A";
  }
}

// An RK number: a 30-bit integer or the top 30 bits of a double, maybe / 100.
double RkValue(std::uint32_t rk) {
  double value = 0;
  if ((rk & 0x02U) != 0) {
    value = static_cast<double>(static_cast<std::int32_t>(rk) >> 2);
  } else {
    const std::uint64_t bits = std::uint64_t{rk & 0xFFFFFFFCU} << 32U;
    std::memcpy(&value, &bits, sizeof value);
  }
  return (rk & 0x01U) != 0 ? value / 100 : value;
}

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

 private:
  void ReadGlobals();
  const NumberFormat& FormatOf(std::uint32_t xf) const;

  std::string_view stream_;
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
  if (!records.Next(record) || record.type != kBof || U16(record.body, 0) != 0x0600) {
    throw SourceError(
        "it is a workbook older than Excel 97, which this program does not read: save it as "
        ".xlsx and import that");
  }
  while (records.Next(record) && record.type != kEof) {
    const std::string_view b = record.body;
    switch (record.type) {
      case kFilePass:
        throw SourceError("it is protected with a password (save it without one)");
      case kFormat: {
        Pieces text({b.size() >= 2 ? b.substr(2) : b});
        codes_[U16(b, 0)] = text.UnicodeString(2, false);
        break;
      }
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
        std::string text = name.UnicodeString(1, false);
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
  if (sheets_.empty()) throw SourceError("it has no worksheet");
  formats_.reserve(xf_formats_.size());
  for (const std::uint32_t format : xf_formats_) {
    const auto code = codes_.find(format);
    formats_.push_back(code != codes_.end() ? ParseFormatCode(code->second)
                                            : BuiltinFormat(static_cast<int>(format)));
  }
}

const NumberFormat& Workbook::FormatOf(std::uint32_t xf) const {
  static const NumberFormat kGeneral;
  return xf < formats_.size() ? formats_[xf] : kGeneral;
}

void Workbook::ReadSheet(std::size_t index, const SheetVisitor& visit) const {
  Records records(stream_, sheets_[index].at);
  Record record{};
  if (!records.Next(record) || record.type != kBof) Unreadable("sheet records");
  std::uint32_t row = 0;  // the row being gathered, from 1; 0 before any
  std::vector<SheetCell> cells;
  bool wanted = true;
  SheetCell scratch;
  const auto number = [&](SheetCell& into, double value, std::uint32_t xf) {
    const NumberFormat& format = FormatOf(xf);
    if (!format.unfollowed.empty()) visit.unfollowed(format.unfollowed);
    PutNumber(into, value, format, date1904_);
  };
  const auto cell = [&](std::uint32_t r, std::uint32_t c) -> SheetCell& {
    if (r >= kMaxSheetRows || c >= kMaxSheetColumns) Unreadable("sheet records");
    if (r + 1 != row) {
      if (r + 1 < row) Unreadable("sheet's rows, which are out of order,");
      if (row != 0 && wanted) wanted = visit.row(row, cells);
      row = r + 1;
      cells.clear();
    }
    if (!visit.Wanted(c)) {
      scratch = SheetCell{};  // a cell past the wanted columns
      return scratch;
    }
    if (cells.size() <= c) cells.resize(c + 1);
    return cells[c];
  };
  // A formula whose text result is in the STRING record that follows.
  std::optional<std::pair<std::uint32_t, std::uint32_t>> formula_text;
  while (wanted && records.Next(record) && record.type != kEof) {
    const std::string_view b = record.body;
    const std::uint32_t type = record.type;
    if (type == kString && formula_text) {
      std::vector<std::string_view> bodies{b};
      for (const std::string_view more : records.Continues()) bodies.push_back(more);
      Pieces text(std::move(bodies));
      cell(formula_text->first, formula_text->second).text = text.UnicodeString(2, false);
      formula_text.reset();
      continue;
    }
    switch (type) {
      case kDimensions:
        visit.size(std::min(U32(b, 4), kMaxSheetRows));
        break;
      case kNumber:
        number(cell(U16(b, 0), U16(b, 2)), Double(b, 6), U16(b, 4));
        break;
      case kRk:
        number(cell(U16(b, 0), U16(b, 2)), RkValue(U32(b, 6)), U16(b, 4));
        break;
      case kMulRk: {
        if (b.size() < 6) Unreadable("sheet records");
        const std::uint32_t r = U16(b, 0);
        const std::uint32_t first = U16(b, 2);
        for (std::size_t i = 0; 4 + 6 * i + 6 <= b.size() - 2; ++i) {
          number(cell(r, first + static_cast<std::uint32_t>(i)), RkValue(U32(b, 4 + 6 * i + 2)),
                 U16(b, 4 + 6 * i));
        }
        break;
      }
      case kLabelSst: {
        const std::uint32_t i = U32(b, 6);
        if (i >= shared_.size()) Unreadable("shared texts");
        cell(U16(b, 0), U16(b, 2)).text = shared_[i];
        break;
      }
      case kLabel:
      case kRString: {
        if (b.size() < 6) Unreadable("sheet records");
        std::vector<std::string_view> bodies{b.substr(6)};
        for (const std::string_view more : records.Continues()) bodies.push_back(more);
        Pieces text(std::move(bodies));
        cell(U16(b, 0), U16(b, 2)).text = text.UnicodeString(2, false);
        break;
      }
      case kBoolErr: {
        if (b.size() < 8) Unreadable("sheet records");
        SheetCell& c = cell(U16(b, 0), U16(b, 2));
        const auto value = static_cast<unsigned char>(b[6]);
        if (b[7] != 0) {
          c.problem = "it shows the error " + ErrorText(value);
        } else {
          c.text = BooleanText(value != 0);
        }
        break;
      }
      case kFormula: {
        if (b.size() < 20) Unreadable("sheet records");
        const std::uint32_t r = U16(b, 0);
        const std::uint32_t column = U16(b, 2);
        SheetCell& c = cell(r, column);
        // The saved result: a number, or (its last two bytes 0xFFFF) a kind
        // in its first byte: 0 a text in the STRING record that follows, 1 a
        // boolean, 2 an error, 3 an empty text.
        if (U16(b, 12) != 0xFFFF) {
          number(c, Double(b, 6), U16(b, 4));
        } else if (b[6] == 0) {
          formula_text.emplace(r, column);
        } else if (b[6] == 1) {
          c.text = BooleanText(b[8] != 0);
        } else if (b[6] == 2) {
          c.problem = "it shows the error " + ErrorText(static_cast<unsigned char>(b[8]));
        }
        break;
      }
      default:
        break;
    }
  }
  if (row != 0 && wanted) visit.row(row, cells);
}

}  // namespace

void ReadXlsSheets(std::string_view file, const SheetVisitor& visit) {
  CompoundFile compound(file);
  std::optional<std::string> stream = compound.Stream("Workbook");
  // An .xlsx or .xlsm protected with a password is stored encrypted inside
  // a compound file (MS-OFFCRYPTO): its package is no workbook to read.
  if (!stream && compound.Stream("EncryptionInfo")) {
    throw SourceError(
        "it is protected with a password (an encrypted .xlsx or .xlsm workbook): open it in the "
        "spreadsheet program, save it without a password, and import that");
  }
  if (!stream) {
    throw SourceError(
        "it is a workbook older than Excel 97, which this program does not read: save it as "
        ".xlsx and import that");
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
