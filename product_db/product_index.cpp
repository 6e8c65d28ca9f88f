#include "product_db/product_index.h"

#include <algorithm>
#include <numeric>

#include "product_db/direct_search.h"
#include "product_db/engine_errors.h"
#include "product_db/product_schema.h"
#include "product_db/read_budget.h"
#include "product_db/text_fold.h"
#include "product_db/text_search.h"

namespace product_db {

namespace {

constexpr std::size_t kCancelCheckEvery = 4096;

// The first eight bytes of a key as a number: most comparisons end there.
std::uint64_t KeyPrefix(std::string_view key) {
  std::uint64_t prefix = 0;
  for (std::size_t i = 0; i < 8; ++i) {
    prefix = (prefix << 8U) | (i < key.size() ? static_cast<unsigned char>(key[i]) : 0U);
  }
  return prefix;
}

}  // namespace

// The table as read, before it is put in order.
struct ProductIndex::ReadTable {
  CellStore cells;
  std::string keys;  // folded part numbers, back to back, in the table's order
  std::vector<std::size_t> key_ends;
  std::vector<bool> has_part;
  std::size_t rows = 0;

  std::string_view Key(std::size_t row) const {
    const std::size_t begin = row == 0 ? 0 : key_ends[row - 1];
    return std::string_view(keys).substr(begin, key_ends[row] - begin);
  }
};

std::shared_ptr<const ProductIndex> ProductIndex::Build(const SqliteDatabase& db,
                                                        const std::string& table,
                                                        const std::atomic<bool>* cancel) {
  ReadTable read;
  std::shared_ptr<ProductIndex> index = Read(db, table, cancel, read);
  if (!index) return nullptr;
  const std::optional<std::vector<std::uint32_t>> order = Sort(read, cancel);
  if (!order) return nullptr;
  index->LayOut(read, *order);
  return index;
}

std::shared_ptr<ProductIndex> ProductIndex::Read(const SqliteDatabase& db, const std::string& table,
                                                 const std::atomic<bool>* cancel, ReadTable& read) {
  std::shared_ptr<ProductIndex> index(new ProductIndex());
  {
    const SqliteStatement names = db.Prepare("SELECT * FROM " + Quoted(table, '"'));
    for (int c = 0; c < names.ColumnCount(); ++c) index->columns_.push_back(names.ColumnName(c));
  }
  // The table's order is the rowid's, where the table has one: the order in
  // which a search answered before the index was ready puts equal part
  // numbers too.
  SqliteStatement select =
      db.Prepare("SELECT * FROM " + Quoted(table, '"') +
                 (IsRowidTable(db, table, index->columns_) ? " ORDER BY rowid" : ""));
  const std::optional<std::size_t> part = FindColumn(index->columns_, kPartNumber.name);
  if (!part) return nullptr;
  index->part_column_ = *part;
  index->description_column_ = FindColumn(index->columns_, kPartDescription.name);
  const std::size_t width = index->columns_.size();

  ReadBudget budget(db.FileSize(), db.Path());
  std::size_t& rows = read.rows;
  while (select.Step()) {
    if (cancel != nullptr && rows % kCancelCheckEvery == 0 && cancel->load()) return nullptr;
    for (std::size_t c = 0; c < width; ++c) {
      const std::optional<std::string_view> value = select.ColumnText(static_cast<int>(c));
      budget.Spend(value ? value->size() : 0);
      read.cells.Add(value);
    }
    const std::optional<std::string_view> value = read.cells.Get(rows * width + *part);
    if (value) AppendFoldCase(read.keys, *value);
    read.key_ends.push_back(read.keys.size());
    read.has_part.push_back(value.has_value());
    // The descriptions are folded as they are read, in the table's order.
    std::optional<std::string_view> description;
    if (index->description_column_)
      description = read.cells.Get(rows * width + *index->description_column_);
    index->description_starts_.push_back(static_cast<std::uint32_t>(index->descriptions_.size()));
    if (description) AppendFoldCase(index->descriptions_, *description);
    index->description_missing_.push_back(!description.has_value());
    if (index->descriptions_.size() > UINT32_MAX) throw EngineError(kErrOutOfMemory);
    index->descriptions_.push_back('\0');
    ++rows;
  }
  index->description_starts_.push_back(static_cast<std::uint32_t>(index->descriptions_.size()));
  if (rows > UINT32_MAX || read.keys.size() > UINT32_MAX) throw EngineError(kErrOutOfMemory);
  if (rows == 0) db.QuickCheck();  // empty, or damaged?
  return index;
}

std::optional<std::vector<std::uint32_t>> ProductIndex::Sort(const ReadTable& read,
                                                             const std::atomic<bool>* cancel) {
  // Rows without a part number first, then by folded part number, ties in
  // table order; most comparisons end at the keys' first eight bytes.
  std::vector<std::pair<std::uint64_t, std::uint32_t>> order(read.rows);
  for (std::size_t r = 0; r < read.rows; ++r) {
    order[r] = {read.has_part[r] ? KeyPrefix(read.Key(r)) : 0, static_cast<std::uint32_t>(r)};
  }
  // A cancelled build leaves the sort by an exception, checked now and then.
  struct Cancelled {};
  std::size_t comparisons = 0;
  try {
    std::sort(order.begin(), order.end(), [&](const auto& a, const auto& b) {
      if (cancel != nullptr && ++comparisons % (1U << 16U) == 0 && cancel->load())
        throw Cancelled{};
      if (read.has_part[a.second] != read.has_part[b.second]) return !read.has_part[a.second];
      if (a.first != b.first) return a.first < b.first;
      const int by_key = read.Key(a.second).compare(read.Key(b.second));
      if (by_key != 0) return by_key < 0;
      return a.second < b.second;
    });
  } catch (const Cancelled&) {
    return std::nullopt;
  }
  std::vector<std::uint32_t> rows(read.rows);
  for (std::size_t i = 0; i < read.rows; ++i) rows[i] = order[i].second;
  return rows;
}

void ProductIndex::LayOut(ReadTable& read, const std::vector<std::uint32_t>& order) {
  // The folded part numbers are laid out in order (prefixes are runs of it);
  // everything else stays where it was read, reached through the order.
  rows_ = read.rows;
  table_row_.reserve(rows_);
  position_.resize(rows_);
  part_starts_.reserve(rows_ + 1);
  parts_.reserve(read.keys.size());
  for (const std::uint32_t r : order) {
    if (!read.has_part[r]) ++rows_without_part_;
    position_[r] = static_cast<std::uint32_t>(table_row_.size());
    table_row_.push_back(r);
    part_starts_.push_back(static_cast<std::uint32_t>(parts_.size()));
    parts_ += read.Key(r);
  }
  part_starts_.push_back(static_cast<std::uint32_t>(parts_.size()));
  cells_ = std::move(read.cells);
}

std::string_view ProductIndex::FoldedPart(std::size_t row) const {
  return std::string_view(parts_).substr(part_starts_[row],
                                         part_starts_[row + 1] - part_starts_[row]);
}

std::string_view ProductIndex::FoldedDescription(std::size_t table_row) const {
  const std::size_t begin = description_starts_[table_row];
  return std::string_view(descriptions_)
      .substr(begin, description_starts_[table_row + 1] - 1 - begin);
}

std::optional<std::string_view> ProductIndex::Folded(const Place& place, std::size_t column,
                                                     std::string& scratch) const {
  if (column == part_column_) {
    if (place.position < rows_without_part_) return std::nullopt;
    return FoldedPart(place.position);
  }
  if (column == description_column_) {
    if (description_missing_[place.table_row]) return std::nullopt;
    return FoldedDescription(place.table_row);
  }
  const std::optional<std::string_view> value =
      cells_.Get(place.table_row * columns_.size() + column);
  if (!value) return std::nullopt;
  scratch = FoldCase(*value);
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
  std::size_t from = 0;
  std::size_t row = 0;
  while (true) {
    const std::size_t at = FindText(descriptions_, needle, from);
    if (at == std::string_view::npos) break;
    // Hits come in order: the row is found by stepping on from the last one,
    // a little further each time, then halving back.
    std::size_t step = 1;
    while (row + step < rows_ && description_starts_[row + step] <= at) {
      row += step;
      step *= 2;
    }
    while (step > 1) {
      step /= 2;
      if (row + step < rows_ && description_starts_[row + step] <= at) row += step;
    }
    const std::size_t row_end = description_starts_[row + 1] - 1;
    if (at + needle.size() <= row_end) {
      check({position_[row], row});
      from = description_starts_[row + 1];  // one hit is enough for a row
    } else {
      from = at + 1;  // ran over the end of the row
    }
  }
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
