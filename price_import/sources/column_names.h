#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Which of table Product's columns a source column feeds, by its header name.
//
// Names are compared ignoring case, accents, blanks, punctuation, line
// breaks and a bracketed part such as a currency or a unit ("Unit price
// (EUR)", "unit_price" and "UNIT PRICE" are one name), against the names
// suppliers write in English, German, French, Spanish, Italian and Dutch
// (kKnownNames in column_names.cpp). A name given with --column
// (ours=theirs) wins over the table.
namespace price_list {

// --column choices: a position in product_db::kProductColumns and the
// source's name for it.
using ColumnChoices = std::vector<std::pair<std::size_t, std::string>>;

// A header cell as it is matched and shown: each run of line breaks one
// blank, blanks around it removed. "Unit price\n1-9 pcs" -> "Unit price 1-9 pcs".
std::string HeaderName(std::string_view cell);

// The name as it is compared: "Unit price (EUR)" -> "unitprice",
// "Désignation" -> "designation".
std::string NormalizedColumnName(std::string_view name);

// The position in product_db::kProductColumns of the column `source_name`
// feeds; nullopt for a column none of ours takes.
std::optional<std::size_t> ColumnFor(std::string_view source_name, const ColumnChoices& named);

// One of our columns as a shop's manager calls it: "part number", "price".
std::string PlainColumnName(std::size_t ours);

// A column's letter as a sheet shows it: 0 -> "A", 26 -> "AA".
std::string ColumnLetter(std::size_t index);

// How --column names each of a header's columns so that it is that one and
// no other: its header exactly as written where no other column has it, else
// "@" and its letter ("@C": an empty or repeated header, one that is only
// punctuation). `--column PartNumber=@C` names column C of any row.
std::vector<std::string> ColumnRefs(const std::vector<std::string>& names);

// A column offered for one of ours: its header, and how --column names it.
struct ColumnChoice {
  std::string name;
  std::string ref;
};

// For --ask: "Which column holds the price?", a remedy for each of `columns`
// (--column OURS=ref) and, for a column the list may lack, one for none
// (--without OURS). `evidence` says what was found.
struct Question;
Question ColumnQuestion(std::size_t ours, const std::vector<ColumnChoice>& columns,
                        bool none_allowed, std::string evidence);

// Whether a row of header names names a part-number column (or, for a column
// named by its letter, has a value there): the row that does is a source's
// header.
bool NamesPartNumber(const std::vector<std::string>& names, const ColumnChoices& named);

struct SourceRow;

// A source's header: which of our columns each of its columns feeds.
class ColumnMap {
 public:
  // `names` as HeaderName gives them; `where` names the header row in
  // messages ("line 1", "sheet 'Prices', row 3"). Raises SourceError, with
  // the options that would settle it ready to copy, when no column gives the
  // part number, or two give the same one of ours, or none gives one of
  // `required` (positions in kProductColumns) but for those in `without`.
  ColumnMap(const std::vector<std::string>& names, const ColumnChoices& named,
            const std::vector<std::size_t>& required, const std::vector<std::size_t>& without,
            const std::string& where);

  std::size_t Width() const { return ours_.size(); }
  // Puts the value of source column `column` where it belongs in `row`; a
  // column none of ours takes is dropped, and an empty price is a missing
  // one (it takes the column's default).
  void Put(std::size_t column, std::string value, SourceRow& row) const;
  // Whether source column `column` feeds one of ours.
  bool Used(std::size_t column) const { return column < ours_.size() && ours_[column] >= 0; }
  // Whether one of the source's columns feeds our column `ours`.
  bool Feeds(std::size_t ours) const;
  // Whether the source's column `column` gives the price.
  bool IsPrice(std::size_t column) const;
  std::vector<std::string> Ignored() const;
  // One line per source column: "column 'Part No' -> PartNumber".
  std::string Describe() const;
  // The same in a shop manager's words, on one line: "part number from
  // 'Part No', price from 'Preis'; left out: 'Stock'".
  std::string DescribePlainly() const;

 private:
  // Refuses a header where several columns give one of ours.
  void RefuseSeveral(const std::string& where, const std::vector<std::string>& refs) const;
  // Refuses a header where no column gives `ours`, with the columns that may.
  [[noreturn]] void RefuseMissing(std::size_t ours, const std::string& where,
                                  const std::vector<std::string>& refs) const;

  std::vector<std::string> names_;
  std::vector<int> ours_;  // source column -> position in kProductColumns, -1 for none
};

}  // namespace price_list
