/*
 * Finds a field's position by a case-blind scan of a snapshot's field names, and quotes text by
 * doubling each quote inside it. RecordSnapshot's lookups run FindColumn over its Columns(), and
 * RequireColumn turns a miss into "Item not found".
 */
#include "product_db/record_snapshot.h"

#include "product_db/engine_errors.h"
#include "text/text_fold.h"

namespace product_db {

std::optional<std::size_t> FindColumn(const std::vector<std::string>& columns,
                                      std::string_view name) {
  for (std::size_t i = 0; i < columns.size(); ++i) {
    // The first match wins, so of two names differing only in case the earlier one is returned.
    if (text::EqualsIgnoringAsciiCase(columns[i], name)) return i;
  }
  return std::nullopt;
}

std::string Quoted(std::string_view text, char quote) {
  std::string quoted(1, quote);
  for (const char c : text) {
    quoted.push_back(c);
    if (c == quote) quoted.push_back(quote);
  }
  return quoted + quote;
}

std::optional<std::size_t> RecordSnapshot::ColumnIndex(std::string_view name) const {
  return FindColumn(Columns(), name);
}

std::size_t RecordSnapshot::RequireColumn(std::string_view name) const {
  const std::optional<std::size_t> column = ColumnIndex(name);
  if (!column) throw EngineError(kErrItemNotFound);
  return *column;
}

}  // namespace product_db
