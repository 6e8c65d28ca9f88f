#include "product_db/direct_search.h"

#include <algorithm>
#include <cstdint>

#include "base/two_halves.h"
#include "product_db/cell_store.h"
#include "product_db/engine_errors.h"
#include "product_db/product_schema.h"
#include "product_db/read_budget.h"
#include "text/text_fold.h"

namespace product_db {

namespace {

// At most this many ways of writing a prefix's first letters are looked up;
// a longer prefix is looked up by its first letters and checked whole.
constexpr std::size_t kMaxPrefixVariants = 64;
// The name under which the row test is known to SQLite.
constexpr const char* kRowTest = "corvanta_row_meets";

// One row that met every condition: where its values are kept, and its
// place in ORDER BY PartNumber order.
struct Hit {
  bool has_part;
  std::string key;  // the folded part number
  std::int64_t rowid;
  std::size_t first_cell;
};

struct Found {
  CellStore cells;
  std::vector<Hit> hits;
};

// The rows found, in order.
class FoundRows : public RecordSnapshot {
 public:
  FoundRows(std::vector<std::string> columns, Found found) : columns_(std::move(columns)) {
    std::sort(found.hits.begin(), found.hits.end(), [](const Hit& a, const Hit& b) {
      if (a.has_part != b.has_part) return !a.has_part;
      if (const int by_key = a.key.compare(b.key); by_key != 0) return by_key < 0;
      return a.rowid < b.rowid;
    });
    first_cells_.reserve(found.hits.size());
    for (const Hit& hit : found.hits) first_cells_.push_back(hit.first_cell);
    cells_ = std::move(found.cells);
  }
  std::size_t Count() const override { return first_cells_.size(); }
  const std::vector<std::string>& Columns() const override { return columns_; }
  std::optional<std::string_view> Cell(std::size_t row, std::size_t column) const override {
    return cells_.Get(first_cells_[row] + column);
  }

 private:
  std::vector<std::string> columns_;
  CellStore cells_;
  std::vector<std::size_t> first_cells_;
};

// Checks rows against the conditions, given the values of the columns they
// test: condition i tests value place[i].
class RowFilter {
 public:
  RowFilter(const SqliteDatabase& db, std::size_t width, std::size_t part,
            const std::vector<ColumnCondition>& conditions, std::vector<std::size_t> place)
      : width_(width),
        part_(part),
        conditions_(conditions),
        place_(std::move(place)),
        budget_(db.FileSize(), db.Path()) {}

  bool Meets(const std::optional<std::string_view>* values) {
    for (std::size_t i = 0; i < conditions_.size(); ++i) {
      const std::optional<std::string_view>& value = values[place_[i]];
      Spend(value ? value->size() : 0);
      if (!value) return false;  // no value matches no pattern
      scratch_.clear();
      text::AppendFoldCase(scratch_, *value);
      if (!conditions_[i].pattern.Matches(scratch_)) return false;
    }
    return true;
  }

  // Keeps the current row of a statement with the rowid in column 0 and all
  // the table's columns after it.
  void Keep(const SqliteStatement& select, Found& found) {
    Hit hit{false, {}, select.ColumnInt(0), found.cells.Size()};
    for (std::size_t c = 0; c < width_; ++c) {
      const std::optional<std::string_view> value = select.ColumnText(static_cast<int>(c) + 1);
      Spend(value ? value->size() : 0);
      found.cells.Add(value);
      if (c == part_ && value) {
        hit.has_part = true;
        text::AppendFoldCase(hit.key, *value);
      }
    }
    found.hits.push_back(std::move(hit));
  }

  // A read stopped by the budget: the file is damaged.
  bool OverBudget() const { return over_budget_; }

 private:
  void Spend(std::size_t bytes) {
    try {
      budget_.Spend(bytes);
    } catch (...) {
      over_budget_ = true;
      throw;
    }
  }

  std::size_t width_;
  std::size_t part_;
  const std::vector<ColumnCondition>& conditions_;
  std::vector<std::size_t> place_;
  ReadBudget budget_;
  std::string scratch_;
  bool over_budget_ = false;
};

std::string Name(std::string_view name) { return Quoted(name, '"'); }

// Whether SQLite can find a part-number prefix through an index: one whose
// first column is the part number, compared byte by byte, over every row; and
// the column keeps text as text (so a stored number cannot hide in it).
bool PartIndexUsable(const SqliteDatabase& db, const std::string& table, const std::string& part) {
  SqliteStatement affinity =
      db.Prepare("SELECT upper(type) FROM pragma_table_info(?1) WHERE name = ?2");
  affinity.BindText(1, table);
  affinity.BindText(2, part);
  if (!affinity.Step()) return false;
  const std::string type(affinity.ColumnText(0).value_or(""));
  const bool text_affinity =
      type.find("INT") == std::string::npos &&
      (type.find("CHAR") != std::string::npos || type.find("CLOB") != std::string::npos ||
       type.find("TEXT") != std::string::npos);
  if (!text_affinity) return false;
  SqliteStatement index = db.Prepare(
      "SELECT 1 FROM pragma_index_list(?1) l, pragma_index_xinfo(l.name) x "
      "WHERE l.partial = 0 AND x.seqno = 0 AND x.name = ?2 AND x.coll = 'BINARY' AND x.desc = 0");
  index.BindText(1, table);
  index.BindText(2, part);
  return index.Step();
}

// Every way of writing the first characters of a folded prefix that folds
// to them, as long as there are at most kMaxPrefixVariants; empty when not
// even the first character can be looked up this way.
std::vector<std::string> PrefixVariants(std::string_view prefix) {
  std::vector<std::string> variants{""};
  for (std::size_t at = 0; at < prefix.size();) {
    const text::Utf8Char c = text::DecodeUtf8(prefix, at);
    if (c.code_point >= text::kInvalidByteBase && c.code_point <= text::kInvalidByteBase + 0xFF)
      break;
    const std::vector<char32_t> ways = text::CaseVariants(c.code_point);
    if (variants.size() * ways.size() > kMaxPrefixVariants) break;
    std::vector<std::string> longer;
    for (const std::string& v : variants) {
      for (const char32_t way : ways) {
        longer.push_back(v);
        text::AppendUtf8(longer.back(), way);
      }
    }
    variants = std::move(longer);
    at += c.length;
  }
  if (variants.size() == 1 && variants[0].empty()) variants.clear();
  return variants;
}

void ReadPrefixRanges(const SqliteDatabase& db, const std::string& table, const std::string& part,
                      const std::vector<std::string>& variants, RowFilter& filter, Found& found) {
  // Text values from the prefix up to the prefix followed by the highest
  // byte; a value stored as a blob is read as text too, so it is looked for
  // among the blobs the same way.
  for (const char* bound : {"?", "CAST(? AS BLOB)"}) {
    const std::string b(bound);
    std::string sql = "SELECT rowid, * FROM ";
    sql += Name(table);
    sql += " WHERE ";
    sql += Name(part);
    sql += " >= " + b + " AND ";
    sql += Name(part);
    sql += " < " + b;
    SqliteStatement select = db.Prepare(sql);
    for (const std::string& variant : variants) {
      select.BindText(1, variant);
      select.BindText(2, variant + '\xFF');
      while (select.Step()) {
        std::vector<std::optional<std::string_view>> values;
        for (int c = 1; c < select.ColumnCount(); ++c) values.push_back(select.ColumnText(c));
        if (filter.Meets(values.data())) filter.Keep(select, found);
      }
      select.Reset();
    }
  }
}

// The table read in two halves at once: the first on `db`, the second on a
// connection of its own in another thread.
void ReadInHalves(const SqliteDatabase& db, const std::string& table,
                  const std::vector<std::string>& columns, std::size_t part,
                  const std::vector<ColumnCondition>& conditions, Found& found) {
  const std::size_t width = columns.size();
  const auto span = RowidSpan(db, table);
  if (!span) return;  // an empty table
  // Named variables, not a structured binding: the lambdas below capture them.
  const std::int64_t low = span->first;
  const std::int64_t high = span->second;
  const RowidHalves halves = SplitRowids(low, high);
  // Every row is tested in SQLite's own loop, by a function given the
  // conditions' columns only: a row that fails is never decoded further.
  std::vector<std::size_t> tested;
  std::vector<std::size_t> place;
  for (const ColumnCondition& condition : conditions) {
    auto at = std::find(tested.begin(), tested.end(), condition.column);
    if (at == tested.end()) at = tested.insert(tested.end(), condition.column);
    place.push_back(static_cast<std::size_t>(at - tested.begin()));
  }
  std::string test = kRowTest + std::string("(");
  for (std::size_t i = 0; i < tested.size(); ++i)
    test += (i == 0 ? "" : ", ") + Name(columns[tested[i]]);
  test += ")";
  const std::string sql = "SELECT rowid, * FROM " + Name(table) + " WHERE rowid BETWEEN ?1 AND ?2" +
                          (tested.empty() ? "" : " AND " + test) + " ORDER BY rowid";
  const auto read = [&](const SqliteDatabase& on, std::int64_t from, std::int64_t to, Found& into) {
    RowFilter filter(on, width, part, conditions, place);
    if (!tested.empty()) {
      on.DefineRowTest(kRowTest, static_cast<int>(tested.size()),
                       [&filter](const std::optional<std::string_view>* values) {
                         return filter.Meets(values);
                       });
    }
    SqliteStatement select = on.Prepare(sql);
    select.BindInt(1, from);
    select.BindInt(2, to);
    try {
      while (select.Step()) filter.Keep(select, into);
    } catch (const base::RuntimeError&) {
      if (filter.OverBudget()) throw EngineError(kErrCorrupt, on.Path());
      throw;
    }
  };

  Found second;
  base::BothAtOnce([&] { read(db, halves.first_low, halves.first_high, found); },
                   [&] {
                     const SqliteDatabase own = SqliteDatabase::OpenReadOnly(db.Path());
                     read(own, halves.second_low, halves.second_high, second);
                   });
  const std::size_t offset = found.cells.Size();
  found.cells.Append(std::move(second.cells));
  for (Hit& hit : second.hits) {
    hit.first_cell += offset;
    found.hits.push_back(std::move(hit));
  }
}

}  // namespace

std::optional<std::pair<std::int64_t, std::int64_t>> RowidSpan(const SqliteDatabase& db,
                                                               const std::string& table) {
  const auto end = [&](const char* direction) -> std::optional<std::int64_t> {
    SqliteStatement select = db.Prepare("SELECT rowid FROM " + Name(table) + " ORDER BY rowid " +
                                        direction + " LIMIT 1");
    if (!select.Step()) return std::nullopt;
    return select.ColumnInt(0);
  };
  const std::optional<std::int64_t> first = end("ASC");
  const std::optional<std::int64_t> last = end("DESC");
  if (!first || !last) return std::nullopt;
  return std::make_pair(*first, *last);
}

bool IsRowidTable(const SqliteDatabase& db, const std::string& table,
                  const std::vector<std::string>& columns) {
  // A column named like the rowid would stand for it in every statement.
  for (const char* alias : {"rowid", "_rowid_", "oid"}) {
    if (FindColumn(columns, alias)) return false;
  }
  SqliteStatement list =
      db.Prepare("SELECT wr FROM pragma_table_list WHERE schema = 'main' AND name = ?1");
  list.BindText(1, table);
  return list.Step() && list.ColumnInt(0) == 0;
}

RowidHalves SplitRowids(std::int64_t low, std::int64_t high) {
  if (low > high) return {1, 0, 1, 0};
  // The distance in unsigned arithmetic: high - low may not fit a signed
  // 64-bit number (from -2^63 to 2^63 - 2), but always fits an unsigned one.
  const std::uint64_t distance = static_cast<std::uint64_t>(high) - static_cast<std::uint64_t>(low);
  const std::int64_t middle = low + static_cast<std::int64_t>(distance / 2);
  if (middle == high) return {low, high, 1, 0};
  return {low, middle, middle + 1, high};
}

std::shared_ptr<const RecordSnapshot> SearchFile(const SqliteDatabase& db, const std::string& table,
                                                 const std::vector<std::string>& columns,
                                                 const std::vector<ColumnCondition>& conditions) {
  const std::optional<std::size_t> part = FindColumn(columns, kPartNumber.name);
  if (!part || !IsRowidTable(db, table, columns)) return nullptr;

  std::string_view prefix;
  for (const ColumnCondition& condition : conditions) {
    if (condition.column == *part && condition.pattern.LeadingLiteral().size() > prefix.size())
      prefix = condition.pattern.LeadingLiteral();
  }
  Found found;
  const std::vector<std::string> variants = PrefixVariants(prefix);
  if (!variants.empty() && PartIndexUsable(db, table, columns[*part])) {
    std::vector<std::size_t> place;
    place.reserve(conditions.size());
    for (const ColumnCondition& condition : conditions) place.push_back(condition.column);
    RowFilter filter(db, columns.size(), *part, conditions, std::move(place));
    ReadPrefixRanges(db, table, columns[*part], variants, filter, found);
  } else {
    ReadInHalves(db, table, columns, *part, conditions, found);
  }
  return std::make_shared<FoundRows>(columns, std::move(found));
}

}  // namespace product_db
