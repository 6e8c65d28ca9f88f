#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Which of table Product's columns a source column feeds, by its header name.
//
// Names are compared ignoring case, blanks and punctuation ("Part No.",
// "part_no" and "PARTNO" are one name), and these common names are known:
//   PartNumber       PartNumber, Part No, Part #, Part, Item, Item No, SKU
//   D2IReference     D2IReference
//   ListPrice        ListPrice, List Price, Price, Unit Price
//   PartDescription  PartDescription, Description, Desc
// A name given with --column (ours=theirs) wins over the table.
namespace price_list {

// The name with case, blanks and punctuation left out: "Part No." -> "partno".
std::string NormalizedColumnName(std::string_view name);

// The position in product_db::kProductColumns of the column `source_name`
// feeds; nullopt for a column none of ours takes. `named` holds the
// --column choices: a position and the source name given for it.
std::optional<std::size_t> ColumnFor(std::string_view source_name,
                                     const std::vector<std::pair<std::size_t, std::string>>& named);

}  // namespace price_list
