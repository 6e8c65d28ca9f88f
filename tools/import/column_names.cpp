#include "tools/import/column_names.h"

#include "product_db/product_schema.h"

namespace price_list {

namespace {

struct KnownName {
  const char* normalized;
  std::size_t column;  // position in product_db::kProductColumns
};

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

}  // namespace price_list
