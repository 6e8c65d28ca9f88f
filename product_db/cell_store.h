#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace product_db {

// Values of many rows kept in a few large buffers: the cells' texts back to
// back, a byte a cell for its length, and where every sixteenth cell begins.
// A price list's values are short: a cell costs its text and a byte and a
// quarter, where an offset a cell took four and a quarter (at ten million
// parts, a hundred megabytes less). A longer value (254 bytes or more) is
// found in a list of its own.
//
// A store planned for a large table (PlanFor) grows by segments of a fixed
// size, never copied and never reserved far ahead: Windows charges what a
// program reserves against the PC's commit limit, so the store takes about
// what it holds there too. Offsets within a segment are 32 bits. Another
// store is appended by taking its segments as they are, not by copying them.
class CellStore {
 public:
  static constexpr std::size_t kBlock = 16;   // cells a start is kept for
  static constexpr std::uint8_t kLong = 254;  // the length is in `long_lengths`
  static constexpr std::uint8_t kNone = 255;  // the cell holds no value

  // Cells [first, first + Size()).
  struct Segment {
    std::string text;
    std::vector<std::uint8_t> lengths;  // a cell's length, or kLong or kNone
    std::vector<std::uint32_t> starts;  // where cell k * kBlock begins
    std::vector<std::pair<std::uint32_t, std::uint32_t>> long_lengths;  // cell, length; in order
    std::size_t first = 0;

    std::size_t Size() const { return lengths.size(); }
    bool IsNone(std::size_t j) const { return lengths[j] == kNone; }
    std::size_t Length(std::size_t j) const {
      const std::uint8_t code = lengths[j];
      if (code < kLong) return code;
      if (code == kNone) return 0;
      const auto at = std::lower_bound(long_lengths.begin(), long_lengths.end(),
                                       std::make_pair(static_cast<std::uint32_t>(j), 0U));
      return at->second;
    }
    // Where cell j's text begins (j == Size(): the end of the text).
    std::size_t Begin(std::size_t j) const {
      if (j == Size()) return text.size();
      std::size_t offset = starts[j / kBlock];
      for (std::size_t k = j - j % kBlock; k < j; ++k) offset += Length(k);
      return offset;
    }
    std::string_view Text(std::size_t j, std::size_t begin) const {
      return std::string_view(text).substr(begin, Length(j));
    }
    // The cell whose text holds offset `at` of the text, looked for from cell
    // `from` on (one that begins at or before it): hits come in order, so
    // the next is near. Its begin and end are given too.
    struct Place {
      std::size_t cell, begin, end;
    };
    Place CellAt(std::size_t at, std::size_t from) const {
      std::size_t block = from / kBlock;
      std::size_t bound = block + 1;  // striding on, a little further each time, then halving back
      for (std::size_t stride = 1; bound < starts.size() && starts[bound] <= at; stride *= 2)
        bound = std::min(starts.size(), bound + stride);
      block = static_cast<std::size_t>(
          std::upper_bound(starts.begin() + static_cast<std::ptrdiff_t>(block),
                           starts.begin() + static_cast<std::ptrdiff_t>(bound), at) -
          starts.begin() - 1);
      std::size_t cell = block * kBlock;
      std::size_t begin = starts[block];
      while (true) {
        const std::size_t end = begin + Length(cell);
        if (at < end) return {cell, begin, end};
        begin = end;
        ++cell;
      }
    }
  };

  CellStore() : segments_(1) {}
  void Add(std::optional<std::string_view> value) {
    if (value && segment_bytes_ != 0 && segments_.back().Size() != 0 &&
        segments_.back().text.size() + value->size() > segments_.back().text.capacity()) {
      segments_.push_back({});
      segments_.back().first = size_;
      ReserveSegment(std::max(segment_bytes_, value->size()));
    }
    Segment& last = segments_.back();
    const std::size_t j = last.Size();
    if (j % kBlock == 0) last.starts.push_back(static_cast<std::uint32_t>(last.text.size()));
    if (!value) {
      last.lengths.push_back(kNone);
    } else {
      if (last.text.size() + value->size() > UINT32_MAX)
        throw std::length_error("more than 4 GiB of text");
      last.text.append(*value);
      if (value->size() < kLong) {
        last.lengths.push_back(static_cast<std::uint8_t>(value->size()));
      } else {
        last.lengths.push_back(kLong);
        last.long_lengths.emplace_back(static_cast<std::uint32_t>(j),
                                       static_cast<std::uint32_t>(value->size()));
      }
    }
    ++size_;
  }
  // For a table of about `bytes`: segments of a sixteenth of that, from 64
  // KiB to 32 MiB (what a segment holds but does not use yet is charged on
  // Windows).
  void PlanFor(std::size_t bytes) {
    segment_bytes_ =
        std::clamp<std::size_t>(bytes / 16, std::size_t{64} << 10, std::size_t{32} << 20);
    ReserveSegment(segment_bytes_);
  }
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
    if (segment.IsNone(j)) return std::nullopt;
    return segment.Text(j, segment.Begin(j));
  }
  const std::vector<Segment>& Segments() const { return segments_; }
  // Calls visit(i, value) for cells i = first, first + stride, ... below
  // `end` for which wants(i), in order, until it returns false: each cell
  // found from the one before, where Get finds it from its block's start.
  template <typename Wants, typename Visit>
  void Walk(std::size_t first, std::size_t end, std::size_t stride, const Wants& wants,
            const Visit& visit) const;

 private:
  // Room in the last segment for `bytes` of text and, at four bytes a cell
  // on average, its lengths and starts: what a price list's cells take, so
  // that they are not copied as they grow.
  void ReserveSegment(std::size_t bytes) {
    Segment& last = segments_.back();
    last.text.reserve(bytes);
    last.lengths.reserve(bytes / 4);
    last.starts.reserve(bytes / 4 / kBlock + 1);
  }
  const Segment& SegmentOf(std::size_t i) const {
    if (segments_.size() == 1) return segments_.front();
    // The last segment that begins at or before cell i.
    return *(std::upper_bound(segments_.begin(), segments_.end(), i,
                              [](std::size_t cell, const Segment& s) { return cell < s.first; }) -
             1);
  }

  std::vector<Segment> segments_;  // never empty
  std::size_t size_ = 0;
  std::size_t segment_bytes_ = 0;  // 0: one segment, grown as a string grows
};

template <typename Wants, typename Visit>
void CellStore::Walk(std::size_t first, std::size_t end, std::size_t stride, const Wants& wants,
                     const Visit& visit) const {
  if (first >= end) return;
  const Segment* segment = &SegmentOf(first);
  std::size_t j = first - segment->first;
  std::size_t begin = segment->Begin(j);
  for (std::size_t i = first;;) {
    if (wants(i)) {
      const std::optional<std::string_view> value =
          segment->IsNone(j) ? std::nullopt : std::optional(segment->Text(j, begin));
      if (!visit(i, value)) return;
    }
    i += stride;
    if (i >= end) return;
    for (std::size_t step = 0; step < stride; ++step) {  // on to cell i, which there is
      begin += segment->Length(j);
      if (++j == segment->Size()) {
        ++segment;
        j = 0;
        begin = 0;
      }
    }
  }
}

}  // namespace product_db
