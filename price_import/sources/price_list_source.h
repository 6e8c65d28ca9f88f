#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "price_import/sources/column_names.h"
#include "price_import/sources/source_error.h"
#include "price_import/sources/source_kind.h"
#include "product_db/product_schema.h"

namespace price_list {

// One product as a source gives it. No value (NULL in an Access file, an
// empty price field in a CSV file) is nullopt.
struct SourceRow {
  // Its values in the order of the table's columns (kPartNumberAt ... in
  // product_schema.h), so a column's place is all it takes to reach one.
  std::array<std::optional<std::string>, product_db::kProductColumns.size()> values;
  std::optional<std::string>& PartNumber() { return values[product_db::kPartNumberAt]; }
  const std::optional<std::string>& PartNumber() const { return values[product_db::kPartNumberAt]; }
  std::optional<std::string>& D2IReference() { return values[product_db::kD2IReferenceAt]; }
  const std::optional<std::string>& D2IReference() const {
    return values[product_db::kD2IReferenceAt];
  }
  std::optional<std::string>& ListPrice() { return values[product_db::kListPriceAt]; }
  const std::optional<std::string>& ListPrice() const { return values[product_db::kListPriceAt]; }
  std::optional<std::string>& Description() { return values[product_db::kPartDescriptionAt]; }
  const std::optional<std::string>& Description() const {
    return values[product_db::kPartDescriptionAt];
  }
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
  // Rows left out as no part: a heading or a note, by where and what
  // ("row 5 'FASTENERS'"), in the source's order.
  virtual std::vector<std::string> NotParts() const { return {}; }
  // What else the reading found to tell, once it is done (formats of a
  // sheet that are not followed).
  virtual std::vector<std::string> Notes() const { return {}; }
  // What the source was found to be, for a dry run: its format and, for a
  // text, the encoding, the delimiter and which column feeds which of ours.
  virtual std::string Description() const = 0;
  // The same in a shop manager's words: the format, where the header is and
  // which column gives what ("part number from 'Réf.', price from 'Prix'").
  virtual std::string DescribePlainly() const { return Description(); }
  // The header row as the reading found it below rows with a value (a
  // supplier's name, a title), for --ask to have it confirmed: its number,
  // where it is and its cells as shown. Nothing where it was named
  // (--header-row) or nothing stood above it.
  struct FoundHeader {
    std::uint32_t row = 0;
    std::string where;  // "sheet 'Prices', row 4"
    std::string cells;  // "'Réf.' | 'Désignation' | 'Prix unitaire HT'"
  };
  virtual std::optional<FoundHeader> HeaderBelowOtherRows() const { return std::nullopt; }
};

// The column names a source may use, matched ignoring case: those of table
// Product, in its order.
inline constexpr auto& kColumnNames = product_db::kProductColumns;

// What the user said of the source, where the file does not say it.
struct SourceOptions {
  std::string encoding;  // a text's: "" to tell from the file (text_encoding.h)
  char delimiter = 0;    // a text's: 0 to tell from the header, the most of , ; tab |
  char decimal = 0;      // a text's prices' decimal separator: 0 to tell from them (typed_prices.h)
  // Columns named with --column (column_names.h).
  ColumnChoices columns;
  // Our columns the user says the source has none of (--without): the
  // import does not ask for them (a column that gives one is still read).
  std::vector<std::size_t> without;
  std::string sheet;  // a spreadsheet's sheet to read: "" for Product, else the first with a header
  // The header's line or row (--header-row), from 1; 0 to find it.
  std::uint32_t header_row = 0;
};

// How far down a source its header is looked for.
inline constexpr std::size_t kHeaderSearchRows = 30;

}  // namespace price_list
