#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "product_db/product_schema.h"
#include "tools/import/delimited_reader.h"

namespace price_list {

// One product as a source gives it. No value (NULL in an Access file, an
// empty price field in a CSV file) is nullopt.
struct SourceRow {
  std::optional<std::string> part_number;
  std::optional<std::string> d2i_reference;
  std::optional<std::string> list_price;
  std::optional<std::string> description;
  std::string where;  // "line 17", "record 5", "row 9": where to look in the source
  // Why the source cannot give one of the row's values (a spreadsheet cell
  // showing an error): the row is bad whatever its values.
  std::optional<std::string> problem;
};

class PriceListSource {
 public:
  virtual ~PriceListSource() = default;
  // False after the last row. Raises SourceError when the source is damaged.
  virtual bool Next(SourceRow& row) = 0;
  // How far through the source the reading is, 0 to 1; below 0 when the
  // source does not say how long it is.
  virtual double Progress() const = 0;
  // The source's columns that none of ours takes, by name.
  virtual std::vector<std::string> IgnoredColumns() const { return {}; }
  // What the source was found to be, for a dry run: its format and, for a
  // text, the encoding, the delimiter and which column feeds which of ours.
  virtual std::string Description() const = 0;
};

// The column names a source may use, matched ignoring case: those of table
// Product, in its order.
inline constexpr auto& kColumnNames = product_db::kProductColumns;

// How to read a delimited text, where the file does not say.
struct TextOptions {
  std::string encoding;  // "" to tell from the file (text_encoding.h)
  char delimiter = 0;    // 0 to tell from the header: the most of , ; tab |
  // Columns named with --column: a position in product_db::kProductColumns
  // and the source's name for it (column_names.h).
  std::vector<std::pair<std::size_t, std::string>> columns;
  std::string sheet;  // a spreadsheet's sheet to read: "" for Product, else the first
};

// A CSV or TSV text (already read in full; "-" for standard input).
std::unique_ptr<PriceListSource> OpenDelimitedSource(const std::string& path,
                                                     const TextOptions& options = {});
// Table Product of an Access (Jet 3, Jet 4 or ACE) file, read in a child
// process with a memory and a time limit: a damaged file that crashes or
// floods the reader ends as a SourceError, never as a crash of the caller.
std::unique_ptr<PriceListSource> OpenAccessSource(const std::string& path);
// The chosen sheet of a spreadsheet (.xlsx, .ods, .fods, .xls), read in a
// limited child process like an Access file; its first row with a value
// names the columns, as a text's header does.
std::unique_ptr<PriceListSource> OpenSpreadsheetSource(const std::string& path,
                                                       const TextOptions& options);
// Any of the above, by the file's first bytes.
std::unique_ptr<PriceListSource> OpenSource(const std::string& path,
                                            const TextOptions& options = {});

}  // namespace price_list
