#include "product_db/part_order.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <numeric>
#include <string_view>
#include <utility>

#include "base/two_halves.h"

namespace product_db {

namespace {

constexpr std::size_t kRanges = 8;
constexpr std::uint8_t kNoPart = kRanges;  // the range of the rows without a part number
constexpr std::size_t kSamples = 65'536;
constexpr std::size_t kCheckEvery = 65'536;

using Counts = std::array<std::size_t, kRanges + 1>;
// How many rows each range has in each half of the table.
using HalfCounts = std::array<Counts, 2>;

bool InOrderAlready(const IndexedTable& table) {
  // Rows without a part number first, then keys that never go down.
  bool in_order = true;
  std::optional<std::string_view> before;
  table.WalkPartKeys(
      0, table.Rows(), [](std::size_t /*row*/) { return true; },
      [&](std::size_t /*row*/, std::optional<std::string_view> key) {
        in_order = !before || (key && CompareKeys(*before, *key) <= 0);
        if (key) before = key;
        return in_order;
      });
  return in_order;
}

// Where the ranges part: heads below cuts[0] are range 0, and so on.
std::vector<std::uint64_t> Cuts(const IndexedTable& table) {
  std::vector<std::uint64_t> sample;
  const std::size_t step = std::max<std::size_t>(1, table.Rows() / kSamples);
  for (std::size_t row = 0; row < table.Rows(); row += step) {
    if (const std::optional<std::string_view> key = table.PartKey(row))
      sample.push_back(KeyHead(*key, 0));
  }
  std::sort(sample.begin(), sample.end());
  std::vector<std::uint64_t> cuts;
  for (std::size_t r = 1; r < kRanges && !sample.empty(); ++r)
    cuts.push_back(sample[sample.size() * r / kRanges]);
  return cuts;
}

// Puts in key order the rows [begin, end), in table order, whose keys are
// equal in their first `depth` bytes (a key that ends reads as NULs after
// its end): by their next eight bytes (read once, then sorted where they
// lie side by side), and by their length up to those eight (a key that ends
// sorts before the same bytes and a NUL); ties in table order. Keys that run
// on past the eight, still equal, are sorted again from there.
void SortTies(const IndexedTable& table, std::uint32_t* begin, std::uint32_t* end,
              std::size_t depth) {
  struct Tie {
    std::uint64_t head;
    std::uint32_t row;
    std::uint32_t length;  // of the key, up to depth + 8
  };
  std::vector<Tie> ties;
  ties.reserve(static_cast<std::size_t>(end - begin));
  for (const std::uint32_t* row = begin; row != end; ++row) {
    const std::string_view key = *table.PartKey(*row);
    ties.push_back(
        {KeyHead(key, depth), *row, static_cast<std::uint32_t>(std::min(key.size(), depth + 8))});
  }
  std::sort(ties.begin(), ties.end(), [](const Tie& a, const Tie& b) {
    if (a.head != b.head) return a.head < b.head;
    if (a.length != b.length) return a.length < b.length;
    return a.row < b.row;
  });
  for (std::size_t i = 0; i < ties.size(); ++i) begin[i] = ties[i].row;
  for (std::size_t run = 0; run < ties.size();) {
    std::size_t run_end = run + 1;
    while (run_end < ties.size() && ties[run_end].head == ties[run].head &&
           ties[run_end].length == ties[run].length)
      ++run_end;
    if (run_end - run > 1 && ties[run].length == depth + 8)
      SortTies(table, begin + run, begin + run_end, depth + 8);
    run = run_end;
  }
}

// A row of a range, by its key's first sixteen bytes and length, read as the
// rows are walked (a key read on its own costs a few cache misses).
struct Entry {
  std::uint64_t head;  // bytes 0 to 7
  std::uint64_t next;  // bytes 8 to 15
  std::uint32_t row;
  std::uint32_t length;  // of the key, up to 16

  bool operator<(const Entry& other) const {
    if (head != other.head) return head < other.head;
    if (next != other.next) return next < other.next;
    if (length != other.length) return length < other.length;
    return row < other.row;
  }
  bool SameKeyStart(const Entry& other) const {
    return head == other.head && next == other.next && length == other.length;
  }
};

// The rows of `range` among rows [from, to), sorted, into `entries` (which
// has room for them).
void SortedEntries(const IndexedTable& table, const std::vector<std::uint8_t>& range_of,
                   std::uint8_t range, std::size_t from, std::size_t to,
                   std::vector<Entry>& entries) {
  entries.clear();
  table.WalkPartKeys(
      from, to, [&](std::size_t row) { return range_of[row] == range; },
      [&](std::size_t row, std::optional<std::string_view> key) {
        entries.push_back({KeyHead(*key, 0), KeyHead(*key, 8), static_cast<std::uint32_t>(row),
                           static_cast<std::uint32_t>(std::min<std::size_t>(key->size(), 16))});
        return true;
      });
  std::sort(entries.begin(), entries.end());
}

// One range's rows sorted into `into`: each half of the table walked and
// sorted on a thread of its own (into `one` and `two`, made here once for
// every range: memory a thread takes and gives back may stay with it), the
// two merged into `into`; rows whose keys are still equal in their first
// sixteen bytes put in order by the rest.
void SortRange(const IndexedTable& table, const std::vector<std::uint8_t>& range_of,
               std::uint8_t range, std::vector<Entry>& one, std::vector<Entry>& two,
               std::uint32_t* into) {
  const std::size_t half = range_of.size() / 2;
  base::BothAtOnce([&] { SortedEntries(table, range_of, range, 0, half, one); },
                   [&] { SortedEntries(table, range_of, range, half, range_of.size(), two); });
  std::size_t at = 0;
  std::size_t run = 0;
  const Entry* previous = nullptr;
  const auto end_run = [&] {
    if (at - run > 1 && previous->length == 16) SortTies(table, into + run, into + at, 16);
    run = at;
  };
  const auto put = [&](const Entry& entry) {
    if (previous != nullptr && !previous->SameKeyStart(entry)) end_run();
    into[at++] = entry.row;
    previous = &entry;
  };
  auto a = one.begin();
  auto b = two.begin();
  while (a != one.end() || b != two.end())
    put(b == two.end() || (a != one.end() && *a < *b) ? *a++ : *b++);
  if (previous != nullptr) end_run();
}

// Each row's range into `range_of`, both halves at once; how many rows each
// range has in each half. nullopt when `proceed` said to stop.
std::optional<HalfCounts> AssignRanges(const IndexedTable& table,
                                       const std::function<bool()>& proceed,
                                       std::vector<std::uint8_t>& range_of) {
  const std::vector<std::uint64_t> cuts = Cuts(table);
  Counts counts_one{};
  Counts counts_two{};
  std::atomic<bool> stopped{false};
  const auto assign = [&](std::size_t from, std::size_t to, Counts& counts) {
    table.WalkPartKeys(
        from, to, [](std::size_t /*row*/) { return true; },
        [&](std::size_t row, std::optional<std::string_view> key) {
          if ((row - from) % kCheckEvery == 0 && (stopped || !proceed())) {
            stopped = true;
            return false;
          }
          const auto range = static_cast<std::uint8_t>(
              key ? std::upper_bound(cuts.begin(), cuts.end(), KeyHead(*key, 0)) - cuts.begin()
                  : kNoPart);
          range_of[row] = range;
          ++counts[range];
          return true;
        });
  };
  const std::size_t rows = table.Rows();
  base::BothAtOnce([&] { assign(0, rows / 2, counts_one); },
                   [&] { assign(rows / 2, rows, counts_two); });
  if (stopped) return std::nullopt;
  return HalfCounts{counts_one, counts_two};
}

}  // namespace

std::optional<std::vector<std::uint32_t>> PartOrder(const IndexedTable& table,
                                                    const std::function<bool()>& proceed) {
  const std::size_t rows = table.Rows();
  std::vector<std::uint32_t> order(rows);
  // Suppliers' lists mostly come in part-number order already: one look
  // tells, and saves the sort.
  if (InOrderAlready(table)) {
    std::iota(order.begin(), order.end(), 0U);
    return order;
  }
  std::vector<std::uint8_t> range_of(rows);
  const std::optional<HalfCounts> counts =
      proceed() ? AssignRanges(table, proceed, range_of) : std::nullopt;
  if (!counts) return std::nullopt;

  // The rows without a part number first, in the table's order; then the
  // ranges in order, each sorted.
  Counts start{};
  std::size_t at = (*counts)[0][kNoPart] + (*counts)[1][kNoPart];  // from 0, those without
  for (std::size_t range = 0; range < kRanges; ++range)
    start[range] = std::exchange(at, at + (*counts)[0][range] + (*counts)[1][range]);
  std::size_t placed = start[kNoPart];
  for (std::size_t row = 0; row < rows; ++row) {
    if (range_of[row] == kNoPart) order[placed++] = static_cast<std::uint32_t>(row);
  }
  std::vector<Entry> one;
  std::vector<Entry> two;
  one.reserve(*std::max_element((*counts)[0].begin(), (*counts)[0].begin() + kRanges));
  two.reserve(*std::max_element((*counts)[1].begin(), (*counts)[1].begin() + kRanges));
  for (std::size_t range = 0; range < kRanges; ++range) {
    if (!proceed()) return std::nullopt;
    SortRange(table, range_of, static_cast<std::uint8_t>(range), one, two,
              order.data() + start[range]);
  }
  return order;
}

}  // namespace product_db
