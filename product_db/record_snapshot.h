#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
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

// Values of many rows kept in a few large buffers: the cells' texts back to
// back, and where each ends. Offsets are 32 bits (a price list's text is far
// below 4 GiB); past that, Add raises std::length_error. Another store is
// appended by taking its buffers as they are, not by copying them.
class CellStore {
 public:
  // Cells [first, first + ends.size()): cell first + j is
  // text[ends[j-1], ends[j]), or none where nulls[j].
  struct Segment {
    std::string text;
    std::vector<std::uint32_t> ends;
    std::vector<bool> nulls;
    std::size_t first = 0;
  };

  CellStore() : segments_(1) {}
  void Add(std::optional<std::string_view> value) {
    Segment& last = segments_.back();
    if (value) last.text.append(*value);
    if (last.text.size() > UINT32_MAX) throw std::length_error("more than 4 GiB of text");
    last.ends.push_back(static_cast<std::uint32_t>(last.text.size()));
    last.nulls.push_back(!value.has_value());
    ++size_;
  }
  // Room for `bytes` of text; reserved memory that is never written is never
  // taken from the system.
  void Reserve(std::size_t bytes) { segments_.back().text.reserve(bytes); }
  void ReserveCells(std::size_t cells) { segments_.back().ends.reserve(cells); }
  // Another store's cells after these.
  void Append(CellStore&& other) {
    if (size_ == 0) {
      *this = std::move(other);
    } else if (other.size_ != 0) {
      for (Segment& segment : other.segments_) {
        segment.first += size_;
        segments_.push_back(std::move(segment));
      }
      size_ += other.size_;
    }
    other = CellStore();
  }
  std::size_t Size() const { return size_; }
  std::optional<std::string_view> Get(std::size_t i) const {
    const Segment& segment = SegmentOf(i);
    const std::size_t j = i - segment.first;
    if (segment.nulls[j]) return std::nullopt;
    const std::size_t begin = j == 0 ? 0 : segment.ends[j - 1];
    return std::string_view(segment.text).substr(begin, segment.ends[j] - begin);
  }
  const std::vector<Segment>& Segments() const { return segments_; }

 private:
  const Segment& SegmentOf(std::size_t i) const {
    if (segments_.size() == 1) return segments_.front();
    std::size_t s = segments_.size() - 1;
    while (segments_[s].first > i) --s;  // a store has a segment or two
    return segments_[s];
  }

  std::vector<Segment> segments_;  // never empty
  std::size_t size_ = 0;
};

}  // namespace product_db
