#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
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

// Values of many rows kept in one buffer: cell i is text_[ends_[i-1], ends_[i]).
// Offsets are 32 bits (a price list's text is far below 4 GiB); past that,
// Add raises std::length_error.
class CellStore {
 public:
  void Add(std::optional<std::string_view> value) {
    if (value) text_.append(*value);
    if (text_.size() > UINT32_MAX) throw std::length_error("more than 4 GiB of text");
    ends_.push_back(static_cast<std::uint32_t>(text_.size()));
    nulls_.push_back(!value.has_value());
  }
  // Room for `bytes` of text; reserved memory that is never written is never
  // taken from the system.
  void Reserve(std::size_t bytes) { text_.reserve(bytes); }
  void ReserveCells(std::size_t cells) { ends_.reserve(cells); }
  // Another store's cells after these.
  void Append(CellStore&& other) {
    const std::size_t base = text_.size();
    if (base + other.text_.size() > UINT32_MAX) throw std::length_error("more than 4 GiB of text");
    text_ += other.text_;
    ends_.reserve(ends_.size() + other.ends_.size());
    for (const std::uint32_t end : other.ends_)
      ends_.push_back(static_cast<std::uint32_t>(base + end));
    nulls_.insert(nulls_.end(), other.nulls_.begin(), other.nulls_.end());
    other = CellStore();
  }
  std::size_t Size() const { return ends_.size(); }
  // Every cell's text back to back, and where each ends in it.
  std::string_view Text() const { return text_; }
  const std::vector<std::uint32_t>& Ends() const { return ends_; }
  std::optional<std::string_view> Get(std::size_t i) const {
    if (nulls_[i]) return std::nullopt;
    const std::size_t begin = i == 0 ? 0 : ends_[i - 1];
    return std::string_view(text_).substr(begin, ends_[i] - begin);
  }

 private:
  std::string text_;
  std::vector<std::uint32_t> ends_;
  std::vector<bool> nulls_;
};

}  // namespace product_db
