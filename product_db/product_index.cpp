#include "product_db/product_index.h"

#include <algorithm>
#include <utility>

#include "base/release.h"
#include "base/two_halves.h"
#include "product_db/direct_search.h"
#include "product_db/engine_errors.h"
#include "product_db/part_order.h"
#include "product_db/platform_file.h"
#include "product_db/product_schema.h"
#include "product_db/read_budget.h"
#include "product_db/text_search.h"
#include "text/text_fold.h"

namespace product_db {

namespace {

constexpr std::size_t kCheckEvery = 4096;
// From this many rows a description scan is split over two threads: below
// it the scan takes less than starting a thread would save.
constexpr std::size_t kRowsForTwoScans = 200'000;

bool Proceeds(const ProductIndex::BuildControl* control) {
  return control == nullptr || control->Proceed();
}

}  // namespace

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
  // The index takes about what its file does, or less: the values as text
  // (a number's text is seldom longer than its stored form), where the file
  // adds a record header and a cell pointer to every row, and the index
  // five bytes for a row and its order. Where the system cannot give that
  // much, there is no index, and the searches read the file, slower but
  // never out of memory.
  if (!platform::MayTake(db.FileSize())) return nullptr;

  IndexedTable read(layout);
  const bool done =
      halves ? ReadInHalves(db, table, from, control, read) : ReadWhole(db, from, control, read);
  if (!done) return nullptr;
  if (read.Rows() == 0) db.QuickCheck();  // empty, or damaged?
  std::optional<std::vector<std::uint32_t>> order =
      PartOrder(read, [control] { return Proceeds(control); });
  if (!order) return nullptr;
  index->LayOut(std::move(read), std::move(*order));
  return index;
}

bool ProductIndex::ReadWhole(const SqliteDatabase& db, const std::string& from,
                             const BuildControl* control, IndexedTable& read) {
  SqliteStatement select = db.Prepare(from);
  return Read(db, select, control, read);
}

bool ProductIndex::ReadInHalves(const SqliteDatabase& db, const std::string& table,
                                const std::string& from, const BuildControl* control,
                                IndexedTable& one) {
  // The table's order is the rowid's (the order in which a search answered
  // before the index was ready puts equal part numbers too). Its two halves
  // are read at the same time, the second on a connection of its own, then
  // put one after the other.
  const auto span = RowidSpan(db, table).value_or(std::make_pair(0, -1));
  // Named variables, not a structured binding: the lambdas below capture them.
  const std::int64_t low = span.first;
  const std::int64_t high = span.second;
  const RowidHalves halves = SplitRowids(low, high);
  const std::string half = from + " WHERE rowid BETWEEN ?1 AND ?2 ORDER BY rowid";
  const auto read_half = [&](const SqliteDatabase& on, std::int64_t first, std::int64_t last,
                             IndexedTable& into) {
    SqliteStatement select = on.Prepare(half);
    select.BindInt(1, first);
    select.BindInt(2, last);
    return Read(on, select, control, into);
  };
  IndexedTable two(one.TableLayout());
  bool one_done = false;
  bool two_done = false;
  base::BothAtOnce([&] { one_done = read_half(db, halves.first_low, halves.first_high, one); },
                   [&] {
                     const SqliteDatabase own = SqliteDatabase::OpenReadOnly(db.Path());
                     two_done = read_half(own, halves.second_low, halves.second_high, two);
                   });
  if (!one_done || !two_done) return false;
  if (one.Rows() + two.Rows() > UINT32_MAX) throw EngineError(kErrOutOfMemory);
  one.Append(std::move(two));
  return true;
}

bool ProductIndex::Read(const SqliteDatabase& db, SqliteStatement& select,
                        const BuildControl* control, IndexedTable& read) {
  // Grown in segments sized for the file: nothing is copied as it grows.
  read.PlanFor(db.FileSize());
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
  const auto read_off = [&](std::size_t from, std::size_t to, std::vector<std::uint32_t>& into) {
    for (std::size_t position = from; position < to; ++position) {
      const std::uint32_t row = table_row_[position];
      if ((marked[row / 64] >> (row % 64)) & 1U)
        into.push_back(static_cast<std::uint32_t>(position));
    }
  };
  const std::size_t hits = table_rows.size();
  base::Release(table_rows);
  std::vector<std::uint32_t> found;
  found.reserve(hits);
  if (Rows() < kRowsForTwoScans) {
    read_off(0, Rows(), found);
    return found;
  }
  std::vector<std::uint32_t> found_after;
  found_after.reserve(hits);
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

std::vector<std::uint32_t> ProductIndex::DescriptionSearch(
    std::string_view needle, const std::vector<std::string_view>& also,
    const std::vector<ColumnCondition>& conditions) const {
  // The rows found by their place in the table, then put in order. A
  // large table's descriptions are scanned in two halves at once, the
  // second half's rows found on a thread of its own.
  const auto scan = [&](ScanPart part, std::string& own_scratch, std::vector<std::uint32_t>& into) {
    DescriptionScan(needle, also, part, [&](std::size_t row) {
      if (Meets({0, row}, conditions, own_scratch)) into.push_back(static_cast<std::uint32_t>(row));
    });
  };
  // Room for every row a half could find: what is reserved but never
  // written is never taken, and nothing is copied as the rows found grow.
  std::vector<std::uint32_t> rows;
  rows.reserve(Rows());
  if (Rows() >= kRowsForTwoScans) {
    std::vector<std::uint32_t> rows_after;
    rows_after.reserve(Rows() - Rows() / 2);
    base::BothAtOnce(
        [&] {
          std::string own_scratch;
          scan({0, 2}, own_scratch, rows);
        },
        [&] {
          std::string own_scratch;
          scan({1, 2}, own_scratch, rows_after);
        });
    rows.insert(rows.end(), rows_after.begin(), rows_after.end());
  } else {
    std::string own_scratch;
    scan({0, 1}, own_scratch, rows);
  }
  return InOrder(std::move(rows));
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
    found = DescriptionSearch(needle, literals, conditions);
  } else {
    Walk(check);
  }
  return found;
}

}  // namespace product_db
