#include "price_import/cli/open_source.h"

#include <string>
#include <vector>

#include "price_import/sources/access/access_source.h"
#include "price_import/sources/source_kind.h"
#include "price_import/sources/spreadsheet/spreadsheet_source.h"
#include "price_import/sources/text/delimited_source.h"

namespace price_list {

namespace {

// An Access file's table Product is read by its own column names, as the
// program's own lists are laid out: the options that choose columns, rows,
// sheets or a text's encoding would be silently passed over, so they are
// refused, with what to do instead.
void RefuseTableOptions(const SourceOptions& options) {
  std::vector<std::string> given;
  if (!options.columns.empty()) given.emplace_back("--column");
  if (!options.without.empty()) given.emplace_back("--without");
  if (!options.sheet.empty()) given.emplace_back("--sheet");
  if (options.header_row != 0) given.emplace_back("--header-row");
  if (!options.encoding.empty()) given.emplace_back("--encoding");
  if (options.delimiter != 0) given.emplace_back("--delimiter");
  if (options.decimal != 0) given.emplace_back("--decimal");
  if (given.empty()) return;
  std::string list;
  for (const std::string& option : given) list += (list.empty() ? "" : ", ") + option;
  throw SourceError(list +
                    " cannot be used with an Access database: its table Product is read by its "
                    "column names PartNumber, D2IReference, ListPrice and PartDescription. "
                    "Leave the option out, or export the table from Access as CSV and import "
                    "that with the option");
}

}  // namespace

std::unique_ptr<PriceListSource> OpenSource(const std::string& path, const SourceOptions& options) {
  const SourceKind kind = DetectSourceKind(path);
  switch (kind) {
    case SourceKind::kAccess:
      RefuseTableOptions(options);
      return OpenAccessSource(path);
    case SourceKind::kZip:
    case SourceKind::kFlatOds:
    case SourceKind::kXls:
      return OpenSpreadsheetSource(path, kind, options);
    case SourceKind::kText:
      break;
  }
  return OpenDelimitedSource(path, options);
}

}  // namespace price_list
