#pragma once

#include <memory>
#include <string>

#include "price_import/sources/price_list_source.h"
#include "price_import/sources/reader_record.h"

// A source laid out as a table (a delimited text, a sheet): rows of cells,
// some rows above the header (a supplier's name, a title, blank rows), the
// header naming the columns, then parts, with headings, notes and blank
// rows among them. What is a part and what is not is decided here, once for
// every such format.
namespace price_list {

// The rows of a table-like source as they come, each its number in the
// source and its cells.
class TableRows {
 public:
  virtual ~TableRows() = default;
  // False after the last row. Raises SourceError.
  virtual bool Next(ReaderRecord& row) = 0;
  virtual double Progress() const = 0;
  // The format, as a dry run says it ("delimited text, UTF-8, ',' between fields").
  virtual std::string Description() const = 0;
  // Where a row is, for messages: "line 4" in a text, "row 4" in a sheet.
  virtual std::string Where(std::uint32_t row) const = 0;
  // Where a cell is: "field 2" of a line, "cell B4" of a sheet.
  virtual std::string Cell(std::uint32_t row, std::size_t column) const = 0;
  // Which part of the file the rows are, before a row's place in messages
  // about the header: "sheet 'Prices', "; "" for a text.
  virtual std::string Part() const { return {}; }
  // Whether every row must have as many cells as the header (a text: a
  // field too many or too few is a quoting mistake).
  virtual bool FixedWidth() const { return false; }
  // What else to tell of the reading once it is done.
  virtual std::vector<std::string> Notes() const { return {}; }
};

// The price list in `rows`: the header is the row `options.header_row`, or
// else the first of the first kHeaderSearchRows rows with a value that
// names a part-number column (column_names.h). Raises SourceError, saying
// what to do, when there is none, or when no column gives a price or a
// description and the options do not say there is none.
std::unique_ptr<PriceListSource> OpenTable(std::unique_ptr<TableRows> rows,
                                           const SourceOptions& options);

// Whether a row has nothing in it: no cell with more than blanks.
bool IsBlankRow(const ReaderRecord& row);

// The header names of a row (HeaderName of each cell).
std::vector<std::string> HeaderNames(const ReaderRecord& row);

// A row's cells as a person reads them in a message: "'ACME Co.', 'Price list'"
// (at most a few cells, each cut short), `between` them.
std::string ShownCells(const ReaderRecord& row, const char* between = ", ");

}  // namespace price_list
