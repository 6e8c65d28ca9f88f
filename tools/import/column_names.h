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

struct SourceRow;

// A source's header: which of our columns each of its columns feeds.
class ColumnMap {
 public:
  // `names` as the header row gives them; `where` names that row in
  // messages ("line 1", "row 3"). Raises SourceError when no column gives
  // the part number, or two give the same one of ours.
  ColumnMap(const std::vector<std::string>& names,
            const std::vector<std::pair<std::size_t, std::string>>& named,
            const std::string& where);

  std::size_t Width() const { return ours_.size(); }
  // Puts the value of source column `column` where it belongs in `row`; a
  // column none of ours takes is dropped, and an empty price is a missing
  // one (it takes the column's default).
  void Put(std::size_t column, std::string value, SourceRow& row) const;
  // Whether source column `column` feeds one of ours.
  bool Used(std::size_t column) const { return column < ours_.size() && ours_[column] >= 0; }
  std::vector<std::string> Ignored() const;
  // One line per source column: "column 'Part No' -> PartNumber".
  std::string Describe() const;

 private:
  std::vector<std::string> names_;
  std::vector<int> ours_;  // source column -> position in kProductColumns, -1 for none
};

}  // namespace price_list
