/*
 * Opens a spreadsheet as a price list source, reading the chosen sheet in a child process through
 * ReaderProcess under kSpreadsheetReaderLimits. OpenSpreadsheetSource picks the container from the
 * file's first eight bytes. The child, ReadSheet, first sends a note holding the file's kind and
 * the sheet's name, then the sheet's row total, then one record for each row that is not blank,
 * with trailing empty cells cut off. SpreadsheetSource takes the first record as the header and
 * maps its names through ColumnMap. Each later Next turns a record into a SourceRow. After the
 * last record, Next checks that the file is unchanged since the constructor looked at it.
 */
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "tools/import/column_names.h"
#include "tools/import/price_list_source.h"
#include "tools/import/reader_process.h"
#include "tools/import/source_file.h"
#include "tools/import/spreadsheet/sheet_reader.h"

namespace price_list {

namespace {

// A whole sheet's XML is read into memory (liborcus parses a buffer), so the
// reader may use more than the Access reader; a cell is never near 1 MB.
constexpr std::size_t kMaxCellBytes = 1024 * 1024;
constexpr ReaderLimits kSpreadsheetReaderLimits{1024ULL * 1024 * 1024, 300, kMaxCellBytes};
// 512 << 20 is 536870912 bytes, the most ReadFile keeps.
constexpr std::size_t kMaxFileBytes = std::size_t{512} << 20U;

enum class Container { kZip, kFlatXml, kXls };

// Reads in 64 KiB chunks and retries a read cut off by a signal. The size is checked after each
// append, so at most one chunk past the limit is held before the throw. The descriptor is closed
// on every path out.
std::string ReadFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw SourceError("cannot open the file");
  std::string bytes;
  char buffer[1 << 16];
  while (true) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      ::close(fd);
      if (got < 0) throw SourceError("cannot read the file");
      return bytes;
    }
    bytes.append(buffer, static_cast<std::size_t>(got));
    if (bytes.size() > kMaxFileBytes) {
      ::close(fd);
      throw SourceError("larger than 512 MB: not a price list");
    }
  }
}

// The child's work: the chosen sheet's rows, each cell a value, a problem or
// nothing; first, as a note, the kind of file and the sheet's name, on two
// lines (a sheet's name holds no line break).
void ReadSheet(const std::string& path, Container container, const std::string& sheet,
               FrameWriter& out) {
  // One record is reused across rows; its cells are reassigned at each row.
  ReaderRecord record;
  SheetVisitor visit;
  // The sheet lambda reads `kind` by reference when it is called, so each branch below sets `kind`
  // before calling its reader. The .xls branch keeps this default.
  const char* kind = "an Excel 97-2003 workbook (.xls)";
  visit.sheet = [&out, &kind](const std::string& name) {
    out.Note(std::string(kind) + "\n" + name);
  };
  visit.size = [&out](std::uint32_t rows) { out.Total(rows); };
  visit.row = [&](std::uint32_t row, std::vector<SheetCell>& cells) {
    record.number = row;
    record.cells.assign(cells.size(), ReaderCell{});
    std::size_t used = 0;
    for (std::size_t c = 0; c < cells.size(); ++c) {
      ReaderCell& cell = record.cells[c];
      // A problem wins over text in the same cell.
      if (!cells[c].problem.empty()) {
        cell = {ReaderCell::State::kProblem, std::move(cells[c].problem)};
      } else if (!cells[c].text.empty()) {
        if (cells[c].text.size() > kMaxCellBytes) {
          throw SourceError("cell " + CellName(static_cast<std::uint32_t>(c), row) +
                            " holds more than 1 MB of text: not a price list's value");
        }
        cell = {ReaderCell::State::kValue, std::move(cells[c].text)};
      } else {
        // Empty cells do not advance `used`, so trailing empty cells are cut: for "A", "", "B", ""
        // `used` ends at 3, and the record keeps three cells, the second one left at its default.
        continue;
      }
      used = c + 1;
    }
    // A row with neither a value nor a problem is not sent, so blank rows never reach the parent;
    // the gap shows in the next record's number.
    if (used == 0) return;  // a blank row
    record.cells.resize(used);
    out.Record(record);
  };
  // An .xls file is opened by path, because libfreexl reads the file itself; the other kinds are
  // parsed from the bytes read here.
  if (container == Container::kXls) {
    ReadXlsSheet(path, sheet, visit);
    return;
  }
  const std::string bytes = ReadFile(path);
  if (container == Container::kFlatXml) {
    kind = "an OpenDocument flat spreadsheet (.fods)";
    ReadFlatOdsSheet(bytes, sheet, visit);
    return;
  }
  // A zip holds either kind of package; its contents decide between ODS and XLSX.
  if (IsOpenDocumentPackage(bytes)) {
    kind = "an OpenDocument spreadsheet (.ods)";
    ReadOdsSheet(bytes, sheet, visit);
  } else {
    kind = "an Office Open XML workbook (.xlsx)";
    ReadXlsxSheet(bytes, sheet, visit);
  }
}

class SpreadsheetSource : public PriceListSource {
 public:
  SpreadsheetSource(const std::string& path, Container container, const TextOptions& options)
      : path_(path),
        before_(SourceFileNow(path)),
        reader_("a spreadsheet", kSpreadsheetReaderLimits,
                [&](FrameWriter& out) { ReadSheet(path, container, options.sheet, out); }) {
    ReaderRecord header;
    // The first record that arrives is the header; if none arrives, the sheet had no row that was
    // not blank.
    if (!reader_.Next(header)) {
      throw SourceError("sheet '" + SheetName() + "' is empty: it has no header row" +
                        (options.sheet.empty() ? " (name another sheet with --sheet)" : ""));
    }
    std::vector<std::string> names;
    for (std::size_t c = 0; c < header.cells.size(); ++c) {
      const ReaderCell& cell = header.cells[c];
      const std::string where = CellName(static_cast<std::uint32_t>(c), header.number);
      if (cell.state == ReaderCell::State::kProblem) {
        throw SourceError("row " + std::to_string(header.number) + " (the header): cell " + where +
                          ": " + cell.text);
      }
      // The name is trimmed of spaces and tabs at both ends. A name left empty becomes a
      // placeholder naming its cell, so ColumnMap still gets one name for each column.
      std::string name = cell.text;
      while (!name.empty() && (name.front() == ' ' || name.front() == '\t')) name.erase(0, 1);
      while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
      names.push_back(name.empty() ? "(" + where + ", no name)" : name);
    }
    // ColumnMap is built only once the header is known, hence the optional. Its last argument says
    // where the header was found, for its messages.
    columns_.emplace(names, options.columns,
                     "sheet '" + SheetName() + "', row " + std::to_string(header.number));
  }

  bool Next(SourceRow& row) override {
    if (!reader_.Next(record_)) {
      // At the end of the rows, the file is checked against the state taken before the reader
      // started.
      CheckUnchangedSince(path_, before_);
      return false;
    }
    row = SourceRow{};
    row.where = "row " + std::to_string(record_.number);
    for (std::size_t c = 0; c < record_.cells.size(); ++c) {
      ReaderCell& cell = record_.cells[c];
      // Only the first problem in a column that ColumnMap uses becomes the row's problem; problems
      // in ignored columns are dropped.
      if (cell.state == ReaderCell::State::kProblem && columns_->Used(c) && !row.problem) {
        row.problem =
            "cell " + CellName(static_cast<std::uint32_t>(c), record_.number) + ": " + cell.text;
      } else if (cell.state == ReaderCell::State::kValue) {
        columns_->Put(c, std::move(cell.text), row);
      }
    }
    return true;
  }

  // The last row read against the rows the sheet says it has; unknown (an
  // .ods says nothing) is below 0.
  double Progress() const override {
    const std::uint32_t total = reader_.Total();
    // For example, row 50 of a 200-row total gives 0.25; min keeps the result at or below 1.
    return total == 0 ? -1.0 : std::min(1.0, static_cast<double>(record_.number) / total);
  }

  std::vector<std::string> IgnoredColumns() const override { return columns_->Ignored(); }

  std::string Description() const override {
    const std::string& note = reader_.Note();
    // The note's first line is the file's kind; the part after the line break is the sheet's name,
    // which SheetName returns.
    return note.substr(0, note.find('\n')) + ", sheet '" + SheetName() + "'" + columns_->Describe();
  }

 private:
  std::string SheetName() const {
    const std::string& note = reader_.Note();
    const std::size_t end = note.find('\n');
    // A note with no line break is taken whole as the name.
    return end == std::string::npos ? note : note.substr(end + 1);
  }

  std::string path_;
  SourceFileState before_;  // taken before the reader starts
  ReaderProcess reader_;
  std::optional<ColumnMap> columns_;
  ReaderRecord record_;
};

}  // namespace

std::unique_ptr<PriceListSource> OpenSpreadsheetSource(const std::string& path,
                                                       const TextOptions& options) {
  std::string head(8, '\0');
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw SourceError("cannot open the file");
  const ssize_t got = ::read(fd, head.data(), head.size());
  ::close(fd);
  // A failed or short read leaves `head` shorter, so it matches neither signature and the file is
  // taken as flat XML.
  head.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  Container container = Container::kFlatXml;
  if (head.starts_with("PK\x03\x04")) {
    container = Container::kZip;
  } else if (head == std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)) {
    container = Container::kXls;
  }
  return std::make_unique<SpreadsheetSource>(path, container, options);
}

}  // namespace price_list
