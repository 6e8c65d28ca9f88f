#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "price_import/sources/access/jet_file.h"
#include "price_import/sources/access/jet_table.h"

// A stored value as text, written as the import has always written Access
// values: texts and memos as they are; integers plainly; Currency with its
// four decimals (12.5000); Double with up to 16 significant digits, Single
// with 8 (444.555, 1e+20); Decimal with its scale's digits (50.325000);
// Yes/No as 1 or 0; dates as ISO text (2024-03-01 00:00:00).
namespace price_list::access {

// nullopt for no value. Raises SourceError for a kind of column that holds
// no text (an OLE object, binary data) or a long value longer than
// `max_bytes`, saying which column.
std::optional<std::string> FieldText(const JetFile& file, const JetColumn& column,
                                     const JetField& field, std::size_t max_bytes);

}  // namespace price_list::access
