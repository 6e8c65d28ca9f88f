/*
 * Decides which Product column each source column feeds, from its header name. Names are folded by
 * NormalizedColumnName. ColumnFor first checks the --column choices, then the built-in table.
 * ColumnMap applies ColumnFor to a whole header once, refusing two columns that feed the same one
 * of ours and a header with no part number. It then routes each row's values by source position
 * through Put.
 */
#include "tools/import/column_names.h"

#include <algorithm>

#include "product_db/product_schema.h"
#include "tools/import/price_list_source.h"

namespace price_list {

namespace {

struct KnownName {
  const char* normalized;
  std::size_t column;  // position in product_db::kProductColumns
};

// Entries must already be in folded form, or they can never match: "Part #" folds to "part" and so
// hits that entry.
constexpr KnownName kKnownNames[] = {
    {"partnumber", 0},   {"partno", 0},          {"part", 0},
    {"item", 0},         {"itemno", 0},          {"sku", 0},
    {"d2ireference", 1}, {"listprice", 2},       {"price", 2},
    {"unitprice", 2},    {"partdescription", 3}, {"description", 3},
    {"desc", 3},
};

}  // namespace

std::string NormalizedColumnName(std::string_view name) {
  std::string normalized;
  for (const char c : name) {
    const auto b = static_cast<unsigned char>(c);
    // Bytes of 0x80 and up are kept unchanged, so non-ASCII letters keep their case. ASCII
    // capitals are lowered and every other ASCII byte is dropped: "Unit_Price " gives "unitprice".
    if (b >= 0x80 || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z')) {
      normalized.push_back(c);
    } else if (c >= 'A' && c <= 'Z') {
      normalized.push_back(static_cast<char>(c + 32));
    }
  }
  return normalized;
}

std::optional<std::size_t> ColumnFor(
    std::string_view source_name, const std::vector<std::pair<std::size_t, std::string>>& named) {
  const std::string normalized = NormalizedColumnName(source_name);
  for (const auto& [column, name] : named) {
    // Both sides are folded, so --column PartNumber="part no" matches a header "Part No.".
    if (NormalizedColumnName(name) == normalized) return column;
  }
  for (const KnownName& known : kKnownNames) {
    if (known.normalized != normalized) continue;
    // Once one of ours is named with --column, the table gives it no other.
    for (const auto& choice : named) {
      if (choice.first == known.column) return std::nullopt;
    }
    return known.column;
  }
  return std::nullopt;
}

ColumnMap::ColumnMap(const std::vector<std::string>& names,
                     const std::vector<std::pair<std::size_t, std::string>>& named,
                     const std::string& where)
    : names_(names), ours_(names.size(), -1) {
  for (std::size_t i = 0; i < names_.size(); ++i) {
    const std::optional<std::size_t> ours = ColumnFor(names_[i], named);
    if (!ours) continue;
    // Checks whether an earlier source column already feeds this one of ours; headers "Price" and
    // "Unit Price" both reach ListPrice and stop here.
    const auto same = std::find(ours_.begin(), ours_.end(), static_cast<int>(*ours));
    if (same != ours_.end()) {
      const std::string ours_name(product_db::kProductColumns[*ours].name);
      throw SourceError(where + ": columns '" +
                        names_[static_cast<std::size_t>(same - ours_.begin())] + "' and '" +
                        names_[i] + "' both give " + ours_name + "; say which with --column " +
                        ours_name + "=\"...\"");
    }
    ours_[i] = static_cast<int>(*ours);
  }
  // Position 0 is the part number, the only column that must be present.
  if (std::find(ours_.begin(), ours_.end(), 0) == ours_.end()) {
    std::string have;
    for (const std::string& name : names_) have += (have.empty() ? "'" : ", '") + name + "'";
    throw SourceError(where + ": no column gives the part number (the columns are " + have +
                      "); name it with --column PartNumber=\"...\"");
  }
}

void ColumnMap::Put(std::size_t column, std::string value, SourceRow& row) const {
  // Fields past the header's width, as in a row with extra fields, are dropped.
  if (column >= ours_.size()) return;
  switch (ours_[column]) {
    case 0:
      row.part_number = std::move(value);
      break;
    case 1:
      row.d2i_reference = std::move(value);
      break;
    case 2:
      // Only the price treats an empty value as missing; the other columns store an empty string.
      if (!value.empty()) row.list_price = std::move(value);
      break;
    case 3:
      row.description = std::move(value);
      break;
    default:
      break;  // a column none of ours takes
  }
}

// Returns names in header order.
std::vector<std::string> ColumnMap::Ignored() const {
  std::vector<std::string> ignored;
  for (std::size_t i = 0; i < names_.size(); ++i) {
    if (ours_[i] < 0) ignored.push_back(names_[i]);
  }
  return ignored;
}

std::string ColumnMap::Describe() const {
  std::string text;
  for (std::size_t i = 0; i < names_.size(); ++i) {
    // Each line starts with a newline, so the text begins with one and an empty header gives an
    // empty string.
    text += "\n  column '" + names_[i] + "' ";
    text += ours_[i] < 0
                ? std::string("left out")
                : "-> " + std::string(
                              product_db::kProductColumns[static_cast<std::size_t>(ours_[i])].name);
  }
  return text;
}

}  // namespace price_list
