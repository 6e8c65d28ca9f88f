/*
 * Turns a table reader's rows into price-list rows. The constructor consumes rows until it finds
 * the header: the row header_row names, or else the first non-blank row NamesPartNumber accepts
 * within kHeaderSearchRows rows. It builds the column map from that header. Next reads the rest
 * through the same TableRows, skips blank rows, puts each cell in its mapped column, and sets
 * aside totals, notes and headings for NotParts. The free functions test rows for blankness, turn
 * cells into header names and show a row's first named cells in messages.
 */
#include "price_import/sources/table_source.h"

#include <algorithm>
#include <optional>

#include "product_db/product_schema.h"

namespace price_list {

namespace {

// Messages show at most six named cells of a row, each cut to forty bytes.
constexpr std::size_t kShownCells = 6;
constexpr std::size_t kShownCharacters = 40;

// Cuts at 40 bytes but backs up over UTF-8 continuation bytes so no character is split: if byte 40
// is the second byte of 'é', the cut falls at 39, before it.
std::string Cut(const std::string& text) {
  if (text.size() <= kShownCharacters) return text;
  std::size_t end = kShownCharacters;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0U) == 0x80U) --end;
  return text.substr(0, end) + "...";
}

bool Empty(const std::optional<std::string>& value) {
  // Absent, empty, or only spaces and tabs counts as empty; a value holding a line break does not.
  return !value || value->find_first_not_of(" \t") == std::string::npos;
}

class TableSource : public PriceListSource {
 public:
  TableSource(std::unique_ptr<TableRows> rows, const SourceOptions& options)
      : rows_(std::move(rows)) {
    // FindHeader consumes rows from rows_, so Next starts after the header and never sees the rows
    // passed over above it.
    ReaderRecord header;
    FindHeader(options, header);
    // A header cell the reader could not read stops the import, naming the cell and the reader's
    // text for it.
    for (std::size_t c = 0; c < header.cells.size(); ++c) {
      if (header.cells[c].state == ReaderCell::State::kProblem) {
        throw SourceError(header_where_ + " (the header): " + rows_->Cell(header.number, c) + ": " +
                          header.cells[c].text);
      }
    }
    columns_.emplace(
        HeaderNames(header), options.columns,
        std::vector<std::size_t>{product_db::kListPriceAt, product_db::kPartDescriptionAt},
        options.without, header_where_);
    // True when some column feeds the list price or the description; it enables the heading test
    // in Next.
    others_ = columns_->Feeds(product_db::kListPriceAt) ||
              columns_->Feeds(product_db::kPartDescriptionAt);
  }

  bool Next(SourceRow& row) override {
    // record_ is the one member passed to each call, and its cell texts are moved into row below.
    while (rows_->Next(record_)) {
      if (IsBlankRow(record_)) continue;
      // For a reader with a fixed field count, a row of another width is an error, not padded or
      // cut.
      if (rows_->FixedWidth() && record_.cells.size() != columns_->Width()) {
        throw SourceError(rows_->Where(record_.number) + ": " +
                          std::to_string(record_.cells.size()) + " fields where the header has " +
                          std::to_string(columns_->Width()));
      }
      row = SourceRow{};
      row.where = rows_->Where(record_.number);
      std::optional<std::string> elsewhere;  // the first value in a column none of ours takes
      for (std::size_t c = 0; c < record_.cells.size(); ++c) {
        ReaderCell& cell = record_.cells[c];
        // Only the first problem in a used column is kept; problems in unused columns are ignored,
        // and a problem row is still returned.
        if (cell.state == ReaderCell::State::kProblem && columns_->Used(c)) {
          if (!row.problem) row.problem = rows_->Cell(record_.number, c) + ": " + cell.text;
        } else if (cell.state == ReaderCell::State::kValue ||
                   cell.state == ReaderCell::State::kPriced) {
          // The first non-blank value in an unused column, cut for display, feeds the
          // total-or-note test below.
          if (!elsewhere && !columns_->Used(c) &&
              cell.text.find_first_not_of(" \t") != std::string::npos) {
            elsewhere = Cut(cell.text);
          }
          // The reader's parsed price goes in only for a priced cell in a price column; any other
          // cell gives its text.
          const bool priced = cell.state == ReaderCell::State::kPriced && columns_->IsPrice(c);
          columns_->Put(c, std::move(priced ? cell.price : cell.text), row);
        }
      }
      // Nothing in any column of ours, something in others: a total or a
      // note below the table ("Total: 3 pages", "Prices excl. VAT"), not a
      // part without a number.
      if (!row.problem && elsewhere && Empty(row.PartNumber()) && Empty(row.ListPrice()) &&
          Empty(row.Description()) && Empty(row.D2IReference())) {
        not_parts_.push_back(row.where + " '" + *elsewhere + "'");
        continue;
      }
      // A part number alone, where the source gives prices or descriptions,
      // is a heading ("FASTENERS") or a note ("Prices valid until ..."), not
      // a part priced 0.00.
      if (!row.problem && others_ && !Empty(row.PartNumber()) && Empty(row.ListPrice()) &&
          Empty(row.Description()) && Empty(row.D2IReference())) {
        not_parts_.push_back(row.where + " '" + Cut(*row.PartNumber()) + "'");
        continue;
      }
      return true;
    }
    return false;
  }

  double Progress() const override { return rows_->Progress(); }
  std::vector<std::string> IgnoredColumns() const override { return columns_->Ignored(); }
  std::vector<std::string> NotParts() const override { return not_parts_; }
  std::vector<std::string> Notes() const override { return rows_->Notes(); }
  std::string Description() const override {
    // The two descriptions differ only in how the column map is added: directly, or on its own
    // indented line.
    return rows_->Description() + ", the header at " + rows_->Where(header_row_) +
           columns_->Describe();
  }
  std::string DescribePlainly() const override {
    return rows_->Description() + ", the header at " + rows_->Where(header_row_) + "\n  " +
           columns_->DescribePlainly();
  }
  std::optional<FoundHeader> HeaderBelowOtherRows() const override { return found_header_; }

 private:
  // With header_row set, earlier rows are skipped and the search ends once past it; otherwise each
  // non-blank row NamesPartNumber rejects is kept in looked until the limit.
  void FindHeader(const SourceOptions& options, ReaderRecord& header) {
    std::vector<ReaderRecord> looked;  // rows with a value above where the header was sought
    while (rows_->Next(header)) {
      if (IsBlankRow(header)) continue;
      if (options.header_row != 0) {
        if (header.number < options.header_row) continue;
        // Passing the named row without meeting it means that row was blank or absent.
        if (header.number > options.header_row) break;
      } else if (!NamesPartNumber(HeaderNames(header), options.columns)) {
        looked.push_back(std::move(header));
        // The row that reaches the limit is kept too, so the error lists exactly kHeaderSearchRows
        // rows.
        if (looked.size() < kHeaderSearchRows) continue;
        break;
      }
      header_where_ = rows_->Part() + rows_->Where(header.number);
      header_row_ = header.number;
      // Set only when rows with values stood above the header, which never happens when header_row
      // is given.
      if (!looked.empty()) {
        found_header_ = FoundHeader{header.number, header_where_, ShownCells(header, " | ")};
      }
      return;
    }
    if (options.header_row != 0) {
      throw SourceError(rows_->Part() + rows_->Where(options.header_row) +
                        " has no value: it cannot be the header (--header-row names the row "
                        "whose cells name the columns)");
    }
    // Nothing looked at means the reader gave no non-blank row.
    if (looked.empty()) throw SourceError("it has no rows: not even a header naming the columns");
    std::string message = rows_->Part() + "no row names a part-number column. The rows looked at:";
    for (const ReaderRecord& row : looked) {
      message += "\n  " + rows_->Where(row.number) + ": " + ShownCells(row);
    }
    // The widest row is the likeliest header: its columns, ready to copy.
    const auto named_cells = [](const ReaderRecord& row) {
      const std::vector<std::string> names = HeaderNames(row);
      return names.size() - static_cast<std::size_t>(std::count(names.begin(), names.end(), ""));
    };
    const auto widest = std::max_element(looked.begin(), looked.end(),
                                         [&](const ReaderRecord& a, const ReaderRecord& b) {
                                           return named_cells(a) < named_cells(b);
                                         });
    message += "\nSay which column gives the part number, one of:";
    // Each named column becomes a --column line in the message and a ColumnChoice in the error's
    // ColumnQuestion.
    std::vector<ColumnChoice> columns;
    const std::vector<std::string> names = HeaderNames(*widest);
    const std::vector<std::string> refs = ColumnRefs(names);
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (names[i].empty()) continue;
      message += "\n  --column PartNumber=\"" + refs[i] + "\"";
      columns.push_back({names[i], refs[i]});
    }
    throw SourceError(message,
                      ColumnQuestion(product_db::kPartNumberAt, columns, false,
                                     "No row names the part-number column. The likeliest header, " +
                                         rows_->Part() + rows_->Where(widest->number) + ": " +
                                         ShownCells(*widest, " | ") + "."));
  }

  std::unique_ptr<TableRows> rows_;
  std::optional<ColumnMap> columns_;
  bool others_ = false;       // the source gives prices or descriptions
  std::string header_where_;  // "sheet 'Prices', row 4"
  // The header's row number, used by the descriptions; 0 until FindHeader finds one.
  std::uint32_t header_row_ = 0;
  std::vector<std::string> not_parts_;
  std::optional<FoundHeader> found_header_;
  ReaderRecord record_;
};

}  // namespace

bool IsBlankRow(const ReaderRecord& row) {
  // Blank means each cell is absent or a value of only spaces, tabs and line breaks; a priced or
  // problem cell makes it non-blank, and a row with no cells is blank.
  return std::all_of(row.cells.begin(), row.cells.end(), [](const ReaderCell& cell) {
    return cell.state == ReaderCell::State::kNone ||
           (cell.state == ReaderCell::State::kValue &&
            cell.text.find_first_not_of(" \t\r\n") == std::string::npos);
  });
}

std::vector<std::string> HeaderNames(const ReaderRecord& row) {
  std::vector<std::string> names;
  names.reserve(row.cells.size());
  for (const ReaderCell& cell : row.cells) {
    // A problem cell gives an empty name, so it names no column yet keeps names aligned with
    // cells.
    names.push_back(cell.state == ReaderCell::State::kProblem ? "" : HeaderName(cell.text));
  }
  return names;
}

std::string ShownCells(const ReaderRecord& row, const char* between) {
  std::string text;
  std::size_t shown = 0;
  for (const std::string& name : HeaderNames(row)) {
    if (name.empty()) continue;
    // Empty names are skipped uncounted; the seventh named cell adds "..." and stops, giving for
    // example 'Part' | 'Price' | ... with " | ".
    if (++shown > kShownCells) {
      text += std::string(between) + "...";
      break;
    }
    text += (text.empty() ? "'" : between + std::string("'")) + Cut(name) + "'";
  }
  return text;
}

std::unique_ptr<PriceListSource> OpenTable(std::unique_ptr<TableRows> rows,
                                           const SourceOptions& options) {
  return std::make_unique<TableSource>(std::move(rows), options);
}

}  // namespace price_list
