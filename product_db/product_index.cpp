#include "product_db/product_index.h"

#include <algorithm>
#include <exception>
#include <numeric>
#include <thread>
#include <utility>

#include "product_db/direct_search.h"
#include "product_db/engine_errors.h"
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

// The first sixteen bytes of a key as two numbers: most comparisons end there.
struct KeyHead {
  std::uint64_t high = 0;
  std::uint64_t low = 0;
};

KeyHead HeadOf(std::string_view key) {
  KeyHead head;
  for (std::size_t i = 0; i < 16; ++i) {
    const std::uint64_t byte = i < key.size() ? static_cast<unsigned char>(key[i]) : 0U;
    std::uint64_t& half = i < 8 ? head.high : head.low;
    half = (half << 8U) | byte;
  }
  return head;
}

bool Proceeds(const ProductIndex::BuildControl* control) {
  return control == nullptr || control->Proceed();
}

bool IsAscii(std::string_view text) {
  unsigned char high = 0;
  for (const char c : text) high |= static_cast<unsigned char>(c);
  return high < 0x80U;
}

// Calls `hit` with each cell of `cells` in which `find` finds `needle`, once
// a cell, in order. The cells' texts are searched as one: a place running
// over a cell's end is passed by.
template <typename Find, typename Hit>
void ScanCells(const CellStore& cells, std::string_view needle, const Find& find, const Hit& hit) {
  const std::string_view text = cells.Text();
  const std::vector<std::uint32_t>& ends = cells.Ends();
  std::size_t from = 0;
  std::size_t cell = 0;
  while (true) {
    const std::size_t at = find(text, needle, from);
    if (at == std::string_view::npos) break;
    // Hits come in order: the cell holding `at` (the first ending past it)
    // is near the last one. Its end is found by striding on, a little
    // further each time, then halving back.
    std::size_t bound = cell + 1;
    for (std::size_t stride = 1; bound < ends.size() && ends[bound - 1] <= at; stride *= 2)
      bound = std::min(ends.size(), bound + stride);
    cell = static_cast<std::size_t>(
        std::upper_bound(ends.begin() + static_cast<std::ptrdiff_t>(cell),
                         ends.begin() + static_cast<std::ptrdiff_t>(bound), at) -
        ends.begin());
    if (at + needle.size() <= ends[cell]) {
      hit(cell);
      from = ends[cell];  // one hit is enough for a cell
      ++cell;
    } else {
      from = at + 1;  // ran over the end of the cell
    }
  }
}

}  // namespace

// The table as read, in its own order, before it is put in part-number order.
struct ProductIndex::ReadTable {
  CellStore cells;         // every column but the description, row-major
  CellStore descriptions;  // as stored, one a row
  // The rows whose description is not all ASCII, and those descriptions
  // folded: any other folds to its ASCII lowercase, which is compared
  // without a copy.
  std::vector<bool> folds_apart;
  std::vector<std::uint32_t> folded_rows;
  CellStore folded;
  std::string keys;  // folded part numbers, back to back
  std::vector<std::uint32_t> key_ends;
  std::vector<bool> has_part;
  std::size_t rows = 0;

  std::string_view Key(std::size_t row) const {
    const std::size_t begin = row == 0 ? 0 : key_ends[row - 1];
    return std::string_view(keys).substr(begin, key_ends[row] - begin);
  }

  // The part-number keys of another part of the table, read after this one.
  void AppendKeys(ReadTable&& other) {
    const std::size_t base = keys.size();
    if (base + other.keys.size() > UINT32_MAX) throw EngineError(kErrOutOfMemory);
    keys += other.keys;
    for (const std::uint32_t end : other.key_ends)
      key_ends.push_back(static_cast<std::uint32_t>(base + end));
    other.keys = std::string();
  }

  // The values and descriptions of another part of the table, read after
  // this one (its part-number keys stay where they are).
  void AppendValues(ReadTable&& other) {
    cells.Append(std::move(other.cells));
    descriptions.Append(std::move(other.descriptions));
    folds_apart.insert(folds_apart.end(), other.folds_apart.begin(), other.folds_apart.end());
    for (const std::uint32_t row : other.folded_rows)
      folded_rows.push_back(static_cast<std::uint32_t>(rows + row));
    folded.Append(std::move(other.folded));
    has_part.insert(has_part.end(), other.has_part.begin(), other.has_part.end());
    rows += other.rows;
  }
};

// One part of the table read and put in order: the rows without a part
// number in table order, the others by folded part number (ties in table
// order), compared mostly on the keys' first sixteen bytes.
struct ProductIndex::SortedPart {
  struct Entry {
    KeyHead head;
    std::uint32_t row;
  };
  ReadTable read;
  std::vector<std::uint32_t> without_part;
  std::vector<Entry> entries;

  // False when the build was stopped meanwhile.
  bool Sort(const BuildControl* control) {
    entries.reserve(read.rows);
    for (std::size_t r = 0; r < read.rows; ++r) {
      if (!read.has_part[r]) {
        without_part.push_back(static_cast<std::uint32_t>(r));
      } else {
        entries.push_back({HeadOf(read.Key(r)), static_cast<std::uint32_t>(r)});
      }
    }
    const auto key = [&](std::uint32_t row) { return read.Key(row); };
    const auto before = [&](const Entry& a, const Entry& b) { return Before(a, b, key); };
    // Suppliers' lists mostly come in part-number order already: one look
    // tells, and saves the sort.
    if (std::is_sorted(entries.begin(), entries.end(), before)) return true;
    if (!RadixSortHeads(control)) return false;
    // Entries whose heads are equal are now in table order; where their keys
    // go on past the head, those few are put in key order.
    for (auto run = entries.begin(); run != entries.end();) {
      auto end = run + 1;
      while (end != entries.end() && end->head.high == run->head.high &&
             end->head.low == run->head.low)
        ++end;
      if (end - run > 1) std::stable_sort(run, end, before);
      run = end;
    }
    return true;
  }

  // The entries by their heads, least significant 16 bits first; stable, so
  // equal heads keep the table's order. A pass whose digit is the same for
  // every entry (the zeros after a short key) is skipped.
  bool RadixSortHeads(const BuildControl* control) {
    std::vector<Entry> other(entries.size());
    constexpr std::size_t kBuckets = 1U << 16U;
    std::vector<std::size_t> count(kBuckets);
    for (int pass = 0; pass < 8; ++pass) {
      if (!Proceeds(control)) return false;
      const auto digit = [pass](const Entry& e) {
        const std::uint64_t half = pass < 4 ? e.head.low : e.head.high;
        return static_cast<std::size_t>((half >> (16U * static_cast<unsigned>(pass % 4))) &
                                        0xFFFFU);
      };
      std::fill(count.begin(), count.end(), 0);
      for (const Entry& e : entries) ++count[digit(e)];
      if (std::any_of(count.begin(), count.end(),
                      [&](std::size_t n) { return n == entries.size(); }))
        continue;
      std::size_t at = 0;
      for (std::size_t& n : count) at += std::exchange(n, at);
      for (const Entry& e : entries) other[count[digit(e)]++] = e;
      entries.swap(other);
    }
    return true;
  }

  template <typename KeyOf>
  static bool Before(const Entry& a, const Entry& b, const KeyOf& key) {
    if (a.head.high != b.head.high) return a.head.high < b.head.high;
    if (a.head.low != b.head.low) return a.head.low < b.head.low;
    const int by_key = key(a.row).compare(key(b.row));
    if (by_key != 0) return by_key < 0;
    return a.row < b.row;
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
  index->stored_width_ = index->columns_.size() - (index->description_column_ ? 1 : 0);
  const Layout layout{index->columns_.size(), *part, index->description_column_};
  const std::string from = "SELECT * FROM " + Quoted(table, '"');

  SortedPart read;
  std::vector<std::uint32_t> order;
  const bool done = IsRowidTable(db, table, index->columns_)
                        ? ReadInHalves(db, table, from, layout, control, read, order)
                        : ReadWhole(db, from, layout, control, read, order);
  if (!done) return nullptr;
  if (read.read.rows == 0) db.QuickCheck();  // empty, or damaged?
  index->LayOut(read.read, std::move(order));
  return index;
}

bool ProductIndex::ReadWhole(const SqliteDatabase& db, const std::string& from,
                             const Layout& layout, const BuildControl* control, SortedPart& read,
                             std::vector<std::uint32_t>& order) {
  SqliteStatement select = db.Prepare(from);
  if (!Read(db, select, layout, control, read.read) || !read.Sort(control)) return false;
  order = std::move(read.without_part);
  for (const SortedPart::Entry& entry : read.entries) order.push_back(entry.row);
  read.entries = {};
  return true;
}

bool ProductIndex::ReadInHalves(const SqliteDatabase& db, const std::string& table,
                                const std::string& from, const Layout& layout,
                                const BuildControl* control, SortedPart& one,
                                std::vector<std::uint32_t>& order) {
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
    return Read(on, select, layout, control, into.read) && into.Sort(control);
  };
  SortedPart two;
  bool two_done = false;
  std::exception_ptr failure;
  std::thread other([&] {
    try {
      const SqliteDatabase own = SqliteDatabase::OpenReadOnly(db.Path());
      two_done = read_and_sort(own, halves.second_low, halves.second_high, two);
    } catch (...) {
      failure = std::current_exception();
    }
  });
  bool one_done = false;
  try {
    one_done = read_and_sort(db, halves.first_low, halves.first_high, one);
  } catch (...) {
    other.join();
    throw;
  }
  other.join();
  if (failure) std::rethrow_exception(failure);
  if (!one_done || !two_done) return false;

  // The second half's rows follow the first's.
  const auto offset = static_cast<std::uint32_t>(one.read.rows);
  if (one.read.rows + two.read.rows > UINT32_MAX) throw EngineError(kErrOutOfMemory);
  for (SortedPart::Entry& entry : two.entries) entry.row += offset;
  const auto key = [&](std::uint32_t row) {
    return row < offset ? one.read.Key(row) : two.read.Key(row - offset);
  };
  order = std::move(one.without_part);
  for (const std::uint32_t row : two.without_part) order.push_back(row + offset);
  // The values are put together while the order is merged.
  std::exception_ptr append_failure;
  std::thread append([&] {
    try {
      one.read.AppendValues(std::move(two.read));
    } catch (...) {
      append_failure = std::current_exception();
    }
  });
  // Merged straight into the order: no third copy of the entries at the
  // build's busiest moment for memory.
  order.reserve(order.size() + one.entries.size() + two.entries.size());
  {
    auto a = one.entries.begin();
    auto b = two.entries.begin();
    while (a != one.entries.end() || b != two.entries.end()) {
      const bool take_b =
          a == one.entries.end() || (b != two.entries.end() && SortedPart::Before(*b, *a, key));
      order.push_back(take_b ? (b++)->row : (a++)->row);
    }
  }
  one.entries = {};
  two.entries = {};
  append.join();
  if (append_failure) std::rethrow_exception(append_failure);
  one.read.AppendKeys(std::move(two.read));
  return true;
}

bool ProductIndex::Read(const SqliteDatabase& db, SqliteStatement& select, const Layout& layout,
                        const BuildControl* control, ReadTable& read) {
  // Room for as much as the file could hold: memory that is reserved but
  // never written is never taken, and nothing is copied as it grows.
  read.cells.Reserve(db.FileSize());
  read.descriptions.Reserve(db.FileSize());
  read.keys.reserve(db.FileSize() / 2);
  // A row takes at least a few bytes of its file: at most this many rows.
  const std::size_t most_rows = db.FileSize() / kLeastRowBytes + 1;
  read.cells.ReserveCells(most_rows * layout.width);
  read.descriptions.ReserveCells(most_rows);
  read.key_ends.reserve(most_rows);
  ReadBudget budget(db.FileSize(), db.Path());
  while (select.Step()) {
    if (read.rows % kCheckEvery == 0 && !Proceeds(control)) return false;
    std::optional<std::string_view> part;
    for (std::size_t c = 0; c < layout.width; ++c) {
      const std::optional<std::string_view> value = select.ColumnText(static_cast<int>(c));
      budget.Spend(value ? value->size() : 0);
      if (c == layout.part) part = value;
      if (c != layout.description) {
        read.cells.Add(value);
        continue;
      }
      read.descriptions.Add(value);
      const bool folds_apart = value && !IsAscii(*value);
      read.folds_apart.push_back(folds_apart);
      if (folds_apart) {
        read.folded_rows.push_back(static_cast<std::uint32_t>(read.rows));
        read.folded.Add(text::FoldCase(*value));
      }
    }
    if (part) text::AppendFoldCase(read.keys, *part);
    if (read.keys.size() > UINT32_MAX) throw EngineError(kErrOutOfMemory);
    read.key_ends.push_back(static_cast<std::uint32_t>(read.keys.size()));
    read.has_part.push_back(part.has_value());
    ++read.rows;
  }
  if (read.rows > UINT32_MAX || read.keys.size() > UINT32_MAX) throw EngineError(kErrOutOfMemory);
  return true;
}

void ProductIndex::LayOut(ReadTable& read, std::vector<std::uint32_t> order) {
  // The rows are reached through the order; everything stays where it was
  // read, in the table's order.
  rows_ = read.rows;
  // Rows without a part number stand first.
  while (rows_without_part_ < order.size() && !read.has_part[order[rows_without_part_]])
    ++rows_without_part_;
  // Where each row stands, both halves of the order at the same time (each
  // row is written once, by one of them).
  position_.resize(rows_);
  const auto place = [&](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) position_[order[i]] = static_cast<std::uint32_t>(i);
  };
  const std::size_t half = order.size() / 2;
  std::thread other([&] { place(half, order.size()); });
  place(0, half);
  other.join();
  table_row_ = std::move(order);
  parts_ = std::move(read.keys);
  part_ends_ = std::move(read.key_ends);
  cells_ = std::move(read.cells);
  descriptions_ = std::move(read.descriptions);
  folds_apart_ = std::move(read.folds_apart);
  folded_rows_ = std::move(read.folded_rows);
  folded_descriptions_ = std::move(read.folded);
}

std::string_view ProductIndex::FoldedPart(std::size_t position) const {
  const std::size_t row = table_row_[position];
  const std::size_t begin = row == 0 ? 0 : part_ends_[row - 1];
  return std::string_view(parts_).substr(begin, part_ends_[row] - begin);
}

std::optional<std::string_view> ProductIndex::StoredCell(std::size_t table_row,
                                                         std::size_t column) const {
  if (column == description_column_) return descriptions_.Get(table_row);
  // The description is not among the other cells.
  const std::size_t slot = description_column_ && column > *description_column_ ? column - 1 : column;
  return cells_.Get(table_row * stored_width_ + slot);
}

std::optional<std::string_view> ProductIndex::Folded(const Place& place, std::size_t column,
                                                     std::string& scratch) const {
  if (column == part_column_) {
    if (place.position < rows_without_part_) return std::nullopt;
    return FoldedPart(place.position);
  }
  const std::optional<std::string_view> value = StoredCell(place.table_row, column);
  if (!value) return std::nullopt;
  if (column == description_column_) {
    if (folds_apart_[place.table_row]) {
      const auto at = std::lower_bound(folded_rows_.begin(), folded_rows_.end(), place.table_row);
      return folded_descriptions_.Get(static_cast<std::size_t>(at - folded_rows_.begin()));
    }
    scratch.assign(*value);  // all ASCII: folded, it is its lowercase
    for (char& c : scratch) c = text::AsciiLower(c);
    return std::string_view(scratch);
  }
  scratch = text::FoldCase(*value);
  return std::string_view(scratch);
}

bool ProductIndex::Meets(const Place& place, const std::vector<ColumnCondition>& conditions,
                         std::string& scratch) const {
  for (const ColumnCondition& condition : conditions) {
    const std::optional<std::string_view> folded = Folded(place, condition.column, scratch);
    if (!folded || !condition.pattern.Matches(*folded)) return false;
  }
  return true;
}

template <typename Check>
void ProductIndex::PrefixRun(std::string_view prefix, const Check& check) const {
  std::size_t low = rows_without_part_;
  std::size_t high = rows_;
  while (low < high) {  // the first row whose folded part number is not below the prefix
    const std::size_t mid = low + (high - low) / 2;
    if (FoldedPart(mid) < prefix) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  for (std::size_t row = low; row < rows_ && FoldedPart(row).starts_with(prefix); ++row)
    check({row, table_row_[row]});
}

template <typename Check>
void ProductIndex::DescriptionScan(std::string_view needle, const Check& check) const {
  // An ASCII description folds to its lowercase: those are searched as they
  // are, the needle's letters matching either case; a needle that is not all
  // ASCII is in none of them. The others are searched in their folded copies.
  if (IsAscii(needle)) {
    ScanCells(descriptions_, needle, FindTextIgnoringAsciiCase, [&](std::size_t row) {
      if (!folds_apart_[row]) check({position_[row], row});
    });
  }
  ScanCells(folded_descriptions_, needle, FindText, [&](std::size_t i) {
    const std::size_t row = folded_rows_[i];
    check({position_[row], row});
  });
}

template <typename Check>
void ProductIndex::Walk(const Check& check) const {
  for (std::size_t row = 0; row < rows_; ++row) check({row, table_row_[row]});
}

std::vector<std::uint32_t> ProductIndex::Search(
    const std::vector<ColumnCondition>& conditions) const {
  // The part-number condition with the longest leading literal narrows the
  // rows to one run; failing that, the description condition with the longest
  // literal is looked for in the description buffer.
  std::string_view prefix;
  std::string_view needle;
  for (const ColumnCondition& condition : conditions) {
    if (condition.column == part_column_ &&
        condition.pattern.LeadingLiteral().size() > prefix.size()) {
      prefix = condition.pattern.LeadingLiteral();
    }
    const std::optional<std::string_view> literal = condition.pattern.RequiredLiteral();
    if (condition.column == description_column_ && literal && literal->size() > needle.size()) {
      needle = *literal;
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
    DescriptionScan(needle, check);
    // The descriptions lie in the table's order: the hits are put in order.
    std::sort(found.begin(), found.end());
  } else {
    Walk(check);
  }
  return found;
}

}  // namespace product_db
