#include "product_db/part_order.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <numeric>
#include <string_view>
#include <utility>

#include "base/release.h"
#include "base/two_halves.h"

namespace product_db {

namespace {

constexpr std::size_t kRanges = 16;
constexpr std::uint8_t kNoPart = kRanges;  // the range of the rows without a part number
constexpr std::size_t kSamples = 65'536;
constexpr std::size_t kCheckEvery = 65'536;

using Counts = std::array<std::size_t, kRanges + 1>;

bool InOrderAlready(const IndexedTable& table) {
  // Rows without a part number first, then keys that never go down.
  std::optional<std::string_view> before;
  for (std::size_t row = 0; row < table.Rows(); ++row) {
    const std::optional<std::string_view> key = table.PartKey(row);
    if (before && (!key || CompareKeys(*before, *key) > 0)) return false;
    if (key) before = key;
  }
  return true;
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

// Sorts `rows` by `heads` (stable: equal heads keep their order), 16 bits at
// a time from the least significant. A pass whose digit is the same for
// every entry (the zeros after a short key) is skipped.
void RadixSort(std::vector<std::uint64_t>& heads, std::vector<std::uint32_t>& rows) {
  std::vector<std::uint64_t> other_heads(heads.size());
  std::vector<std::uint32_t> other_rows(rows.size());
  constexpr std::size_t kBuckets = 1U << 16U;
  std::vector<std::size_t> count(kBuckets);
  for (unsigned pass = 0; pass < 4; ++pass) {
    const auto digit = [pass](std::uint64_t head) {
      return static_cast<std::size_t>((head >> (16U * pass)) & 0xFFFFU);
    };
    std::fill(count.begin(), count.end(), 0);
    for (const std::uint64_t head : heads) ++count[digit(head)];
    if (std::any_of(count.begin(), count.end(), [&](std::size_t n) { return n == heads.size(); }))
      continue;
    std::size_t at = 0;
    for (std::size_t& n : count) at += std::exchange(n, at);
    for (std::size_t i = 0; i < heads.size(); ++i) {
      const std::size_t to = count[digit(heads[i])]++;
      other_heads[to] = heads[i];
      other_rows[to] = rows[i];
    }
    heads.swap(other_heads);
    rows.swap(other_rows);
  }
}

// Puts in key order the rows [begin, end), whose keys are equal before
// `depth` and in table order: by their next eight bytes (read once, then
// sorted where they lie side by side), and by how many of those eight the
// key has (a key that ends sorts before the same bytes and a NUL); ties in
// table order. Keys that run on past the eight, still equal, are sorted
// again from there.
void SortTies(const IndexedTable& table, std::uint32_t* begin, std::uint32_t* end,
              std::size_t depth) {
  struct Tie {
    std::uint64_t head;
    std::uint32_t row;
    std::uint32_t length;  // of the key from `depth`, up to 8
  };
  std::vector<Tie> ties;
  ties.reserve(static_cast<std::size_t>(end - begin));
  for (const std::uint32_t* row = begin; row != end; ++row) {
    const std::string_view key = *table.PartKey(*row);
    const std::size_t length =
        key.size() > depth ? std::min<std::size_t>(key.size() - depth, 8) : 0;
    ties.push_back({KeyHead(key, depth), *row, static_cast<std::uint32_t>(length)});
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
    if (run_end - run > 1 && ties[run].length == 8)
      SortTies(table, begin + run, begin + run_end, depth + 8);
    run = run_end;
  }
}

// One range's rows, found in the table's order, sorted into `into`.
void SortRange(const IndexedTable& table, const std::vector<std::uint8_t>& range_of,
               std::uint8_t range, std::size_t size, std::uint32_t* into) {
  std::vector<std::uint64_t> heads;
  std::vector<std::uint32_t> rows;
  heads.reserve(size);
  rows.reserve(size);
  for (std::size_t row = 0; row < range_of.size(); ++row) {
    if (range_of[row] != range) continue;
    heads.push_back(KeyHead(*table.PartKey(row), 0));
    rows.push_back(static_cast<std::uint32_t>(row));
  }
  RadixSort(heads, rows);
  // Rows whose first eight bytes are equal are now in table order; where
  // there are more of them, they are put in key order.
  for (std::size_t run = 0; run < rows.size();) {
    std::size_t end = run + 1;
    while (end < rows.size() && heads[end] == heads[run]) ++end;
    if (end - run > 1) SortTies(table, rows.data() + run, rows.data() + end, 0);
    run = end;
  }
  std::copy(rows.begin(), rows.end(), into);
}

// Each row's range into `range_of`, both halves at once; how many rows each
// range has. nullopt when `proceed` said to stop.
std::optional<Counts> AssignRanges(const IndexedTable& table, const std::function<bool()>& proceed,
                                   std::vector<std::uint8_t>& range_of) {
  const std::vector<std::uint64_t> cuts = Cuts(table);
  Counts counts_one{};
  Counts counts_two{};
  std::atomic<bool> stopped{false};
  const auto assign = [&](std::size_t from, std::size_t to, Counts& counts) {
    for (std::size_t row = from; row < to; ++row) {
      if ((row - from) % kCheckEvery == 0 && (stopped || !proceed())) {
        stopped = true;
        return;
      }
      const std::optional<std::string_view> key = table.PartKey(row);
      const auto range = static_cast<std::uint8_t>(
          key ? std::upper_bound(cuts.begin(), cuts.end(), KeyHead(*key, 0)) - cuts.begin()
              : kNoPart);
      range_of[row] = range;
      ++counts[range];
    }
  };
  const std::size_t rows = table.Rows();
  base::BothAtOnce([&] { assign(0, rows / 2, counts_one); },
                   [&] { assign(rows / 2, rows, counts_two); });
  if (stopped) return std::nullopt;
  for (std::size_t range = 0; range <= kRanges; ++range) counts_one[range] += counts_two[range];
  return counts_one;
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
  const std::optional<Counts> size =
      proceed() ? AssignRanges(table, proceed, range_of) : std::nullopt;
  if (!size) return std::nullopt;

  // The rows without a part number first, in the table's order; then the
  // ranges in order, each sorted, two at a time.
  Counts start{};
  std::size_t at = (*size)[kNoPart];  // from 0, the rows without a part number
  for (std::size_t range = 0; range < kRanges; ++range)
    start[range] = std::exchange(at, at + (*size)[range]);
  std::size_t placed = start[kNoPart];
  for (std::size_t row = 0; row < rows; ++row) {
    if (range_of[row] == kNoPart) order[placed++] = static_cast<std::uint32_t>(row);
  }
  std::atomic<bool> stopped{false};
  const auto sort_every_other = [&](std::size_t first) {
    for (std::size_t range = first; range < kRanges; range += 2) {
      if (stopped || !proceed()) {
        stopped = true;
        return;
      }
      SortRange(table, range_of, static_cast<std::uint8_t>(range), (*size)[range],
                order.data() + start[range]);
    }
  };
  base::BothAtOnce([&] { sort_every_other(0); }, [&] { sort_every_other(1); });
  if (stopped) return std::nullopt;
  return order;
}

}  // namespace product_db
