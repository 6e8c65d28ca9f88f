#include "price_import/sources/spreadsheet/spreadsheet_source.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <set>

#include "price_import/sandbox/reader_process.h"
#include "price_import/sources/source_file.h"
#include "price_import/sources/spreadsheet/sheet_choice.h"
#include "price_import/sources/spreadsheet/sheet_reader.h"
#include "price_import/sources/table_source.h"

namespace price_list {

namespace {

// A whole sheet's XML is read into memory (liborcus parses a buffer), so the
// reader may use more than the Access reader; a cell is never near 1 MB.
constexpr std::size_t kMaxCellBytes = std::size_t{1024} * 1024;
constexpr ReaderLimits kSpreadsheetReaderLimits{1024ULL * 1024 * 1024, 300, kMaxCellBytes};
constexpr SourceLimits kFileLimits{std::size_t{512} << 20U};
constexpr std::size_t kFormatsNamed = 10;

const char* KindOf(SourceKind kind, std::string_view bytes) {
  switch (kind) {
    case SourceKind::kXls:
      return "an Excel 97-2003 workbook (.xls)";
    case SourceKind::kFlatOds:
      return "an OpenDocument flat spreadsheet (.fods)";
    default:
      break;  // a zip: its parts tell which
  }
  return IsOpenDocumentPackage(bytes) ? "an OpenDocument spreadsheet (.ods)"
                                      : "an Office Open XML workbook (.xlsx)";
}

// A sheet's row as the record the child sends: each cell a value (with its
// price form where it has one), a problem or nothing; cells past the last
// with a value are not sent.
void ToRecord(std::uint32_t row, std::vector<SheetCell>& cells, ReaderRecord& record) {
  record.number = row;
  record.cells.assign(cells.size(), ReaderCell{});
  std::size_t used = 0;
  for (std::size_t c = 0; c < cells.size(); ++c) {
    ReaderCell& cell = record.cells[c];
    if (!cells[c].problem.empty()) {
      cell = {ReaderCell::State::kProblem, std::move(cells[c].problem)};
    } else if (!cells[c].text.empty()) {
      if (cells[c].text.size() > kMaxCellBytes) {
        throw SourceError("cell " + CellName(static_cast<std::uint32_t>(c), row) +
                          " holds more than 1 MB of text: not a price list's value");
      }
      cell = {cells[c].price.empty() ? ReaderCell::State::kValue : ReaderCell::State::kPriced,
              std::move(cells[c].text), std::move(cells[c].price)};
    } else {
      continue;
    }
    used = c + 1;
  }
  record.cells.resize(used);
}

// The reader for the kind of file (a zip's parts tell .ods from .xlsx).
void ReadSheets(SourceKind kind, const std::string& bytes, const SheetVisitor& visit) {
  switch (kind) {
    case SourceKind::kXls:
      ReadXlsSheets(bytes, visit);
      break;
    case SourceKind::kFlatOds:
      ReadFlatOdsSheets(bytes, visit);
      break;
    default:  // a zip
      if (IsOpenDocumentPackage(bytes)) {
        ReadOdsSheets(bytes, visit);
      } else {
        ReadXlsxSheets(bytes, visit);
      }
      break;
  }
}

}  // namespace

// First, as a note, the kind of file and the sheet's name, on two lines (a
// sheet's name holds no line break).
void ReadSheetRecords(const std::string& path, SourceKind kind, const SourceOptions& options,
                      FrameWriter& out) {
  const std::string bytes = ReadSource(path, kFileLimits);
  const char* described = KindOf(kind, bytes);
  ReaderRecord record;
  std::string chosen;  // the note: the kind of file, and the sheet's name
  SheetChoice choice(
      options,
      [&](const std::string& name) {
        chosen = std::string(described) + "\n" + name;
        out.Note(chosen);
      },
      [&](std::uint32_t row, std::vector<SheetCell>& cells) {
        ToRecord(row, cells, record);
        out.Record(record);
      });
  SheetVisitor visit = choice.Visitor();
  visit.size = [&out](std::uint32_t rows) { out.Total(rows); };
  std::set<std::string> unfollowed;
  visit.unfollowed = [&unfollowed](const std::string& format) {
    if (unfollowed.size() < kFormatsNamed) unfollowed.insert(format);
  };
  ReadSheets(kind, bytes, visit);
  choice.Finish();
  if (!unfollowed.empty()) {
    // A third line: the formats shown as General, for the dry run.
    std::string formats;
    for (const std::string& format : unfollowed) {
      formats += (formats.empty() ? "'" : ", '") + format + "'";
    }
    out.Note(chosen + "\n" + formats);
  }
}

namespace {

class SheetRows : public TableRows {
 public:
  SheetRows(const std::string& path, SourceKind kind, const SourceOptions& options)
      : path_(path),
        before_(SourceFileNow(path)),
        reader_(kSpreadsheetWhat, kSpreadsheetReaderLimits,
                [&](FrameWriter& out) { ReadSheetRecords(path, kind, options, out); }) {}

  bool Next(ReaderRecord& row) override {
    if (!reader_.Next(row)) {
      CheckUnchangedSince(path_, before_);
      return false;
    }
    last_ = row.number;
    return true;
  }

  // The last row read against the rows the sheet says it has; unknown (an
  // .ods says nothing) is below 0.
  double Progress() const override {
    const std::uint32_t total = reader_.Total();
    return total == 0 ? -1.0 : std::min(1.0, static_cast<double>(last_) / total);
  }

  std::string Description() const override { return NoteLine(0) + ", sheet '" + SheetName() + "'"; }
  std::string Where(std::uint32_t row) const override { return "row " + std::to_string(row); }
  std::string Cell(std::uint32_t row, std::size_t column) const override {
    return "cell " + CellName(static_cast<std::uint32_t>(column), row);
  }
  std::string Part() const override { return "sheet '" + SheetName() + "', "; }
  std::vector<std::string> Notes() const override {
    std::vector<std::string> notes = {
        "Every value is taken as the sheet shows it; a price as its number, without currency "
        "signs or thousands separators and with a decimal point (1.234,50 \u20ac is taken as "
        "1234.50)."};
    const std::string formats = NoteLine(2);
    if (!formats.empty()) {
      notes.push_back(
          "Where a price is in one of these formats, it is taken as its plain number (1 1/2 as "
          "1.5): " +
          formats);
    }
    return notes;
  }

 private:
  std::string NoteLine(int line) const {
    std::string_view note = reader_.Note();
    for (int i = 0; i < line; ++i) {
      const std::size_t end = note.find('\n');
      if (end == std::string_view::npos) return {};
      note.remove_prefix(end + 1);
    }
    return std::string(note.substr(0, note.find('\n')));
  }
  std::string SheetName() const { return NoteLine(1); }

  std::string path_;
  SourceFileState before_;  // taken before the reader starts
  ReaderProcess reader_;
  std::uint32_t last_ = 0;
};

}  // namespace

std::unique_ptr<PriceListSource> OpenSpreadsheetSource(const std::string& path, SourceKind kind,
                                                       const SourceOptions& options) {
  return OpenTable(std::make_unique<SheetRows>(path, kind, options), options);
}

}  // namespace price_list
