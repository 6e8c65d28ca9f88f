#include "product_db/product_index.h"

#include <algorithm>
#include <utility>

#include "base/two_halves.h"
#include "product_db/direct_search.h"
#include "product_db/engine_errors.h"
#include "product_db/platform_file.h"
#include "product_db/product_schema.h"
#include "product_db/read_budget.h"
#include "product_db/text_search.h"
#include "text/text_fold.h"

namespace product_db {

namespace {

constexpr std::size_t kCheckEvery = 4096;
// Room is reserved for rows of this size on average: a row of a price list
// takes more of its file, so the room never needs to grow (and what is
// reserved but not used is never taken).
constexpr std::size_t kLeastRowBytes = 24;
// From this many rows a description scan is split over two threads: below
// it the scan takes less than starting a thread would save.
constexpr std::size_t kRowsForTwoScans = 200'000;

bool Proceeds(const ProductIndex::BuildControl* control) {
  return control == nullptr || control->Proceed();
}

// Sorts `rows` by `heads` (stable: equal heads keep their order), 16 bits at
// a time from the least significant. A pass whose digit is the same for
// every entry (the zeros after a short key) is skipped.
bool RadixSort(std::vector<std::uint64_t>& heads, std::vector<std::uint32_t>& rows,
               const ProductIndex::BuildControl* control) {
  std::vector<std::uint64_t> other_heads(heads.size());
  std::vector<std::uint32_t> other_rows(rows.size());
  constexpr std::size_t kBuckets = 1U << 16U;
  std::vector<std::size_t> count(kBuckets);
  for (unsigned pass = 0; pass < 4; ++pass) {
    if (!Proceeds(control)) return false;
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
  return true;
}

}  // namespace

// One part of the table read and put in order: the rows without a part
// number in table order, the others by key (ties in table order), compared
// mostly on the keys' first eight bytes, kept beside them.
struct ProductIndex::SortedPart {
  IndexedTable read;
  std::vector<std::uint32_t> without_part;
  std::vector<std::uint32_t> rows;   // the rows with a part number
  std::vector<std::uint64_t> heads;  // their keys' first eight bytes

  std::string_view Key(std::size_t row) const { return *read.PartKey(row); }

  // Entry i before entry j: by key, then in table order.
  bool Before(std::size_t i, std::size_t j) const {
    if (heads[i] != heads[j]) return heads[i] < heads[j];
    const int by_key = CompareKeys(Key(rows[i]), Key(rows[j]));
    return by_key != 0 ? by_key < 0 : rows[i] < rows[j];
  }

  // False when the build was stopped meanwhile.
  bool Sort(const BuildControl* control) {
    for (std::size_t r = 0; r < read.Rows(); ++r) {
      const std::optional<std::string_view> key = read.PartKey(r);
      if (!key) {
        without_part.push_back(static_cast<std::uint32_t>(r));
      } else {
        rows.push_back(static_cast<std::uint32_t>(r));
        heads.push_back(KeyHead(*key, 0));
      }
    }
    // Suppliers' lists mostly come in part-number order already: one look
    // tells, and saves the sort.
    bool sorted = true;
    for (std::size_t i = 1; i < rows.size() && sorted; ++i) sorted = Before(i - 1, i);
    if (sorted) return true;
    if (!RadixSort(heads, rows, control)) return false;
    // Entries whose first eight bytes are equal are now in table order; where
    // there are more of them, they are put in key order.
    std::size_t runs = 0;
    for (std::size_t run = 0; run < rows.size();) {
      if (++runs % kCheckEvery == 0 && !Proceeds(control)) return false;
      std::size_t end = run + 1;
      while (end < rows.size() && heads[end] == heads[run]) ++end;
      if (end - run > 1) SortRun(run, end, 0);
      run = end;
    }
    return true;
  }

  // Puts in key order the entries [begin, end), whose keys are equal before
  // `depth` and in table order: by their next eight bytes (read once, then
  // sorted where they lie side by side), and by how many of those eight the
  // key has (a key that ends sorts before the same bytes and a NUL); ties
  // in table order. Keys that run on past the eight, still equal, are sorted
  // again from there.
  void SortRun(std::size_t begin, std::size_t end, std::size_t depth) {
    struct Tie {
      std::uint64_t head;
      std::uint32_t row;
      std::uint32_t length;  // of the key from `depth`, up to 8
    };
    std::vector<Tie> ties;
    ties.reserve(end - begin);
    for (std::size_t i = begin; i < end; ++i) {
      const std::string_view key = Key(rows[i]);
      const std::size_t length =
          key.size() > depth ? std::min<std::size_t>(key.size() - depth, 8) : 0;
      ties.push_back({KeyHead(key, depth), rows[i], static_cast<std::uint32_t>(length)});
    }
    const auto same = [](const Tie& a, const Tie& b) {
      return a.head == b.head && a.length == b.length;
    };
    std::sort(ties.begin(), ties.end(), [](const Tie& a, const Tie& b) {
      if (a.head != b.head) return a.head < b.head;
      if (a.length != b.length) return a.length < b.length;
      return a.row < b.row;
    });
    for (std::size_t i = 0; i < ties.size(); ++i) rows[begin + i] = ties[i].row;
    for (std::size_t run = 0; run < ties.size();) {
      std::size_t run_end = run + 1;
      while (run_end < ties.size() && same(ties[run_end], ties[run])) ++run_end;
      if (run_end - run > 1 && ties[run].length == 8)
        SortRun(begin + run, begin + run_end, depth + 8);
      run = run_end;
    }
  }
};

std::shared_ptr<const ProductIndex> ProductIndex::Build(const SqliteDatabase& db,
                                                        const std::string& table,
                                                        const BuildControl* control) {
  std::shared_ptr<ProductIndex> index(new ProductIndex());
  {
    const SqliteStatement names = db.Prepare("SELECT * FROM " + Quoted(table, '"'));
    for (int c = 0; c < names.ColumnCount(); ++c) index->columns_.push_back(names.ColumnName(c));
  }
  const std::optional<std::size_t> part = FindColumn(index->columns_, kPartNumber.name);
  if (!part) return nullptr;
  index->part_column_ = *part;
  index->description_column_ = FindColumn(index->columns_, kPartDescription.name);
  const IndexedTable::Layout layout{index->columns_.size(), *part, index->description_column_};
  const std::string from = "SELECT * FROM " + Quoted(table, '"');
  const bool halves = IsRowidTable(db, table, index->columns_);
  // Each read reserves room for as much as the file could hold (Read): where
  // the system cannot give that much, there is no index, and the searches
  // read the file, slower but never out of memory.
  if (!platform::MayTake((halves ? 2 : 1) * ReservedBytes(db.FileSize(), layout))) return nullptr;

  SortedPart read{IndexedTable(layout), {}, {}, {}};
  std::vector<std::uint32_t> order;
  const bool done = halves ? ReadInHalves(db, table, from, control, read, order)
                           : ReadWhole(db, from, control, read, order);
  if (!done) return nullptr;
  if (read.read.Rows() == 0) db.QuickCheck();  // empty, or damaged?
  index->LayOut(std::move(read.read), std::move(order));
  return index;
}

bool ProductIndex::ReadWhole(const SqliteDatabase& db, const std::string& from,
                             const BuildControl* control, SortedPart& read,
                             std::vector<std::uint32_t>& order) {
  SqliteStatement select = db.Prepare(from);
  if (!Read(db, select, control, read.read) || !read.Sort(control)) return false;
  order = std::move(read.without_part);
  order.insert(order.end(), read.rows.begin(), read.rows.end());
  return true;
}

bool ProductIndex::ReadInHalves(const SqliteDatabase& db, const std::string& table,
                                const std::string& from, const BuildControl* control,
                                SortedPart& one, std::vector<std::uint32_t>& order) {
  // The table's order is the rowid's (the order in which a search answered
  // before the index was ready puts equal part numbers too). Its two halves
  // are read and sorted at the same time, the second on a connection of its
  // own, then merged.
  const auto span = RowidSpan(db, table).value_or(std::make_pair(0, -1));
  // Named variables, not a structured binding: the lambdas below capture them.
  const std::int64_t low = span.first;
  const std::int64_t high = span.second;
  const RowidHalves halves = SplitRowids(low, high);
  const std::string half = from + " WHERE rowid BETWEEN ?1 AND ?2 ORDER BY rowid";
  const auto read_and_sort = [&](const SqliteDatabase& on, std::int64_t first, std::int64_t last,
                                 SortedPart& into) {
    SqliteStatement select = on.Prepare(half);
    select.BindInt(1, first);
    select.BindInt(2, last);
    return Read(on, select, control, into.read) && into.Sort(control);
  };
  SortedPart two{IndexedTable(one.read.TableLayout()), {}, {}, {}};
  bool one_done = false;
  bool two_done = false;
  base::BothAtOnce([&] { one_done = read_and_sort(db, halves.first_low, halves.first_high, one); },
                   [&] {
                     const SqliteDatabase own = SqliteDatabase::OpenReadOnly(db.Path());
                     two_done = read_and_sort(own, halves.second_low, halves.second_high, two);
                   });
  if (!one_done || !two_done) return false;

  MergeHalves(one, two, order);
  return true;
}

void ProductIndex::MergeHalves(SortedPart& one, SortedPart& two,
                               std::vector<std::uint32_t>& order) {
  // The second half's rows follow the first's.
  const std::size_t offset = one.read.Rows();
  if (offset + two.read.Rows() > UINT32_MAX) throw EngineError(kErrOutOfMemory);
  order = std::move(one.without_part);
  for (const std::uint32_t row : two.without_part)
    order.push_back(static_cast<std::uint32_t>(row + offset));
  // Merged straight into the order: no third copy of the entries at the
  // build's busiest moment for memory. On equal keys the first half's row,
  // the earlier, comes first. The two halves of the merge are made at the
  // same time: the second starts at the first half's middle entry, after
  // the second half's entries that come before it.
  const auto second_before_first = [&](std::size_t b, std::size_t a) {
    return two.heads[b] != one.heads[a]
               ? two.heads[b] < one.heads[a]
               : CompareKeys(two.Key(two.rows[b]), one.Key(one.rows[a])) < 0;
  };
  const std::size_t base = order.size();
  order.resize(base + one.rows.size() + two.rows.size());
  const auto merge = [&](std::size_t a, std::size_t a_end, std::size_t b, std::size_t b_end) {
    std::size_t to = base + a + b;
    while (a < a_end || b < b_end) {
      const bool take_b = a == a_end || (b < b_end && second_before_first(b, a));
      order[to++] = take_b ? static_cast<std::uint32_t>(two.rows[b++] + offset) : one.rows[a++];
    }
  };
  const std::size_t a_middle = one.rows.size() / 2;
  std::size_t b_middle = 0;
  if (a_middle < one.rows.size()) {
    std::size_t high = two.rows.size();
    while (b_middle < high) {  // the first of the second half's not before the middle
      const std::size_t mid = b_middle + (high - b_middle) / 2;
      if (second_before_first(mid, a_middle)) {
        b_middle = mid + 1;
      } else {
        high = mid;
      }
    }
  }
  base::BothAtOnce([&] { merge(0, a_middle, 0, b_middle); },
                   [&] { merge(a_middle, one.rows.size(), b_middle, two.rows.size()); });
  one.rows = {};
  one.heads = {};
  two.rows = {};
  two.heads = {};
  one.read.Append(std::move(two.read));
}

std::uint64_t ProductIndex::ReservedBytes(std::uint64_t file_size,
                                          const IndexedTable::Layout& layout) {
  const std::uint64_t rows = file_size / kLeastRowBytes + 1;
  const std::uint64_t texts = layout.description ? 2 : 1;  // the cells' and the descriptions'
  return texts * file_size + rows * (layout.width + 1) * sizeof(std::uint32_t);
}

bool ProductIndex::Read(const SqliteDatabase& db, SqliteStatement& select,
                        const BuildControl* control, IndexedTable& read) {
  // Room for as much as the file could hold: memory that is reserved but
  // never written is never taken, and nothing is copied as it grows. A row
  // takes at least a few bytes of its file: at most so many rows.
  read.Reserve(db.FileSize(), db.FileSize() / kLeastRowBytes + 1);
  ReadBudget budget(db.FileSize(), db.Path());
  const auto width = static_cast<std::size_t>(select.ColumnCount());
  while (select.Step()) {
    if (read.Rows() % kCheckEvery == 0 && !Proceeds(control)) return false;
    for (std::size_t c = 0; c < width; ++c) {
      const std::optional<std::string_view> value = select.ColumnText(static_cast<int>(c));
      budget.Spend(value ? value->size() : 0);
      read.Add(c, value);
    }
    read.EndRow();
  }
  if (read.Rows() > UINT32_MAX) throw EngineError(kErrOutOfMemory);
  return true;
}

void ProductIndex::LayOut(IndexedTable&& read, std::vector<std::uint32_t> order) {
  // The rows are reached through the order; everything stays where it was
  // read, in the table's order.
  table_ = std::move(read);
  // Rows without a part number stand first.
  while (rows_without_part_ < order.size() && !table_.PartKey(order[rows_without_part_]))
    ++rows_without_part_;
  table_row_ = std::move(order);
}

std::vector<std::uint32_t> ProductIndex::InOrder(std::vector<std::uint32_t> table_rows) const {
  if (table_rows.empty()) return table_rows;
  // Marked, a bit a row, then read off the order once: where each row
  // stands is not kept (at ten million parts, 40 MB more), and reading the
  // order costs about what sorting the rows found would.
  std::vector<std::uint64_t> marked((Rows() + 63) / 64);
  for (const std::uint32_t row : table_rows) marked[row / 64] |= std::uint64_t{1} << (row % 64);
  table_rows = {};
  const auto read_off = [&](std::size_t from, std::size_t to, std::vector<std::uint32_t>& into) {
    for (std::size_t position = from; position < to; ++position) {
      const std::uint32_t row = table_row_[position];
      if ((marked[row / 64] >> (row % 64)) & 1U)
        into.push_back(static_cast<std::uint32_t>(position));
    }
  };
  std::vector<std::uint32_t> found;
  if (Rows() < kRowsForTwoScans) {
    read_off(0, Rows(), found);
    return found;
  }
  std::vector<std::uint32_t> found_after;
  base::BothAtOnce([&] { read_off(0, Rows() / 2, found); },
                   [&] { read_off(Rows() / 2, Rows(), found_after); });
  found.insert(found.end(), found_after.begin(), found_after.end());
  return found;
}

bool ProductIndex::Meets(const Place& place, const std::vector<ColumnCondition>& conditions,
                         std::string& scratch) const {
  // Several words in one column: the value is folded once for them all.
  std::optional<std::size_t> folded_column;
  std::optional<std::string_view> folded;
  for (const ColumnCondition& condition : conditions) {
    if (condition.column != folded_column) {
      folded = table_.Folded(place.table_row, condition.column, scratch);
      folded_column = condition.column;
    }
    if (!folded || !condition.pattern.Matches(*folded)) return false;
  }
  return true;
}

template <typename Check>
void ProductIndex::PrefixRun(std::string_view prefix, const Check& check) const {
  std::size_t low = rows_without_part_;
  std::size_t high = Rows();
  while (low < high) {  // the first row whose key is not below the prefix
    const std::size_t mid = low + (high - low) / 2;
    if (CompareKeys(PartKeyAt(mid), prefix) < 0) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  for (std::size_t row = low; row < Rows() && KeyStartsWith(PartKeyAt(row), prefix); ++row)
    check({row, table_row_[row]});
}

template <typename Check>
void ProductIndex::DescriptionScan(std::string_view needle,
                                   const std::vector<std::string_view>& also, ScanPart part,
                                   const Check& check) const {
  // A row is looked at whole (folded, matched, found its place) only once
  // the text found holds every other word too: most rows with one word of
  // several lack another.
  table_.FindInDescriptions(needle, part,
                            [&](std::size_t row, std::string_view text, TextForm form) {
                              for (const std::string_view literal : also) {
                                if (!Holds(text, form, literal)) return;
                              }
                              check(row);
                            });
}

template <typename Check>
void ProductIndex::Walk(const Check& check) const {
  for (std::size_t row = 0; row < Rows(); ++row) check({row, table_row_[row]});
}

std::vector<std::uint32_t> ProductIndex::Search(
    const std::vector<ColumnCondition>& conditions) const {
  // The part-number condition with the longest leading literal narrows the
  // rows to one run; failing that, the description condition with the longest
  // literal is looked for in the description buffer.
  std::string_view prefix;
  std::string_view needle;
  std::vector<std::string_view> literals;  // every description condition's
  for (const ColumnCondition& condition : conditions) {
    if (condition.column == part_column_ &&
        condition.pattern.LeadingLiteral().size() > prefix.size()) {
      prefix = condition.pattern.LeadingLiteral();
    }
    const std::optional<std::string_view> literal = condition.pattern.RequiredLiteral();
    if (condition.column == description_column_ && literal) {
      literals.push_back(*literal);
      if (literal->size() > needle.size()) needle = *literal;
    }
  }

  std::vector<std::uint32_t> found;
  std::string scratch;
  const auto check = [&](const Place& place) {
    if (Meets(place, conditions, scratch))
      found.push_back(static_cast<std::uint32_t>(place.position));
  };
  if (!prefix.empty()) {
    PrefixRun(prefix, check);
  } else if (!needle.empty()) {
    std::erase(literals, needle);
    // The rows found by their place in the table, then put in order. A
    // large table's descriptions are scanned in two halves at once, the
    // second half's rows found on a thread of its own.
    const auto scan = [&](ScanPart part, std::string& own_scratch,
                          std::vector<std::uint32_t>& into) {
      DescriptionScan(needle, literals, part, [&](std::size_t row) {
        if (Meets({0, row}, conditions, own_scratch))
          into.push_back(static_cast<std::uint32_t>(row));
      });
    };
    std::vector<std::uint32_t> rows;
    if (Rows() >= kRowsForTwoScans) {
      std::vector<std::uint32_t> rows_after;
      base::BothAtOnce(
          [&] {
            scan({0, 2}, scratch, rows);
          },
          [&] {
            std::string own_scratch;
            scan({1, 2}, own_scratch, rows_after);
          });
      rows.insert(rows.end(), rows_after.begin(), rows_after.end());
    } else {
      scan({0, 1}, scratch, rows);
    }
    found = InOrder(std::move(rows));
  } else {
    Walk(check);
  }
  return found;
}

}  // namespace product_db
