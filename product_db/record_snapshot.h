#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace product_db {

// The position of `name` among a table's field names, ignoring case.
std::optional<std::size_t> FindColumn(const std::vector<std::string>& columns,
                                      std::string_view name);

// `text` between `quote`s, each quote inside doubled: "Product" or 'O''Brien'.
std::string Quoted(std::string_view text, char quote);

// The rows one statement selected, in the statement's order. Immutable once
// made, so a record set and whoever shows its rows can share it without
// copying a row.
class RecordSnapshot {
 public:
  virtual ~RecordSnapshot() = default;
  virtual std::size_t Count() const = 0;
  // The field names, as the table spells them.
  virtual const std::vector<std::string>& Columns() const = 0;
  // Row `row` (from 0), field `column`; nullopt when it holds no value.
  virtual std::optional<std::string_view> Cell(std::size_t row, std::size_t column) const = 0;

  // The position of a field, its name ignoring case.
  std::optional<std::size_t> ColumnIndex(std::string_view name) const;
  // The same, raising the engine's "Item not found" for a name it lacks.
  std::size_t RequireColumn(std::string_view name) const;
};

}  // namespace product_db
