#include "product_db/engine.h"

#include <algorithm>
#include <filesystem>
#include <numeric>

#include "product_db/engine_errors.h"
#include "product_db/like_pattern.h"
#include "product_db/select_statement.h"
#include "product_db/text_fold.h"

namespace product_db {

namespace {

// Names of tables and fields ignore case.
bool SameName(std::string_view a, std::string_view b) { return EqualsIgnoringAsciiCase(a, b); }

// `text` between `quote`s, each quote inside doubled: "Product" or 'O''Brien'.
std::string Quoted(std::string_view text, char quote) {
  std::string quoted(1, quote);
  for (const char c : text) {
    quoted.push_back(c);
    if (c == quote) quoted.push_back(quote);
  }
  return quoted + quote;
}

// The table's name as the file spells it, looked up ignoring case.
std::string ResolveTable(const SqliteDatabase& db, const std::string& table) {
  SqliteStatement lookup = db.Prepare(
      "SELECT name FROM sqlite_schema WHERE type IN ('table', 'view') AND lower(name) = lower(?1) "
      "ORDER BY type = 'view', name LIMIT 1");
  lookup.BindText(1, table);
  if (!lookup.Step()) throw EngineError(kErrTableNotFound, table);
  return std::string(lookup.ColumnText(0).value_or(""));
}

}  // namespace

// ---- Recordset ------------------------------------------------------------------

struct Recordset::Impl {
  struct Condition {
    std::size_t column;
    LikePattern pattern;
  };

  std::vector<std::string> columns;
  std::vector<Condition> conditions;
  std::optional<SqliteStatement> source;  // rows not read yet; reset once all are read
  std::optional<std::size_t> order_column;
  bool closed = false;

  // The rows read, cell after cell: cell i is arena[ends[i-1], ends[i]).
  std::string arena;
  std::vector<std::size_t> ends;
  std::vector<bool> nulls;
  // Ordered record sets: the rows in the statement's order.
  std::vector<std::size_t> order;
  std::size_t position = 0;

  std::size_t RowsRead() const { return columns.empty() ? 0 : ends.size() / columns.size(); }
  std::size_t Rows() const { return order_column ? order.size() : RowsRead(); }

  std::optional<std::string_view> Cell(std::size_t row, std::size_t column) const {
    const std::size_t i = row * columns.size() + column;
    if (nulls[i]) return std::nullopt;
    const std::size_t begin = i == 0 ? 0 : ends[i - 1];
    return std::string_view(arena).substr(begin, ends[i] - begin);
  }

  bool RowMatches(std::vector<std::optional<std::string>>& folded) const {
    std::fill(folded.begin(), folded.end(), std::nullopt);
    for (const Condition& condition : conditions) {
      const std::optional<std::string_view> value =
          source->ColumnText(static_cast<int>(condition.column));
      if (!value) return false;  // no value matches no pattern
      std::optional<std::string>& fold = folded[condition.column];
      if (!fold) fold = FoldCase(*value);
      if (!condition.pattern.Matches(*fold)) return false;
    }
    return true;
  }

  // Reads source rows until one matches and is stored; false once all are read.
  bool FetchOne() {
    if (!source) return false;
    std::vector<std::optional<std::string>> folded(columns.size());
    while (source->Step()) {
      if (!RowMatches(folded)) continue;
      for (std::size_t c = 0; c < columns.size(); ++c) {
        const std::optional<std::string_view> value = source->ColumnText(static_cast<int>(c));
        if (value) arena.append(*value);
        ends.push_back(arena.size());
        nulls.push_back(!value.has_value());
      }
      return true;
    }
    source.reset();
    return false;
  }

  void FetchAllAndSort() {
    while (FetchOne()) {
    }
    const std::size_t rows = RowsRead();
    std::string keys;
    std::vector<std::size_t> key_ends(rows);
    std::vector<bool> key_null(rows);
    for (std::size_t r = 0; r < rows; ++r) {
      const std::optional<std::string_view> value = Cell(r, *order_column);
      if (value) keys += FoldCase(*value);
      key_ends[r] = keys.size();
      key_null[r] = !value.has_value();
    }
    const auto key = [&](std::size_t r) {
      const std::size_t begin = r == 0 ? 0 : key_ends[r - 1];
      return std::string_view(keys).substr(begin, key_ends[r] - begin);
    };
    order.resize(rows);
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Rows without a value come first; ties keep the table's order.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      if (key_null[a] != key_null[b]) return static_cast<bool>(key_null[a]);
      return key(a) < key(b);
    });
  }

  void CheckOpen() const {
    if (closed) throw EngineError(kErrObjectClosed);
  }

  bool AtEnd() {
    if (position < Rows()) return false;
    return order_column || !FetchOne();
  }
};

Recordset::Recordset(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Recordset::~Recordset() = default;

long Recordset::RecordCount() const {
  impl_->CheckOpen();
  return static_cast<long>(impl_->Rows());
}

void Recordset::MoveFirst() {
  impl_->CheckOpen();
  impl_->position = 0;
  if (impl_->AtEnd()) throw EngineError(kErrNoCurrentRecord);
}

void Recordset::MoveNext() {
  impl_->CheckOpen();
  if (impl_->AtEnd()) throw EngineError(kErrNoCurrentRecord);
  ++impl_->position;
}

bool Recordset::Eof() const {
  impl_->CheckOpen();
  return impl_->AtEnd();
}

std::optional<std::string_view> Recordset::Field(std::string_view name) const {
  impl_->CheckOpen();
  const auto column = std::find_if(impl_->columns.begin(), impl_->columns.end(),
                                   [name](const std::string& c) { return SameName(c, name); });
  if (column == impl_->columns.end()) throw EngineError(kErrItemNotFound);
  if (impl_->AtEnd()) throw EngineError(kErrNoCurrentRecord);
  const std::size_t row = impl_->order_column ? impl_->order[impl_->position] : impl_->position;
  return impl_->Cell(row, static_cast<std::size_t>(column - impl_->columns.begin()));
}

void Recordset::Close() {
  impl_->CheckOpen();
  impl_ = std::make_unique<Impl>();
  impl_->closed = true;
}

// ---- Database -------------------------------------------------------------------

Database::~Database() = default;

std::unique_ptr<Recordset> Database::OpenRecordset(std::string_view sql, int type) {
  if (!db_.IsOpen()) throw EngineError(kErrObjectClosed);
  if (type != kDbOpenSnapshot) throw toolkit::RuntimeError(3001, "Invalid argument.");
  const SelectStatement statement = ParseSelect(sql);

  auto impl = std::make_unique<Recordset::Impl>();
  const std::string table = ResolveTable(db_, statement.table);
  impl->source.emplace(db_.Prepare("SELECT * FROM " + Quoted(table, '"')));
  for (int c = 0; c < impl->source->ColumnCount(); ++c) {
    impl->columns.push_back(impl->source->ColumnName(c));
  }

  // Names the table does not have are parameters without values.
  const auto column_of = [&](const std::string& name) -> std::optional<std::size_t> {
    const auto it = std::find_if(impl->columns.begin(), impl->columns.end(),
                                 [&](const std::string& c) { return SameName(c, name); });
    if (it == impl->columns.end()) return std::nullopt;
    return static_cast<std::size_t>(it - impl->columns.begin());
  };
  std::vector<std::string> unknown;
  const auto note_unknown = [&](const std::string& name) {
    if (std::none_of(unknown.begin(), unknown.end(),
                     [&](const std::string& u) { return SameName(u, name); })) {
      unknown.push_back(name);
    }
  };

  std::vector<const LikeCondition*> seen;
  for (const LikeCondition& condition : statement.conditions) {
    const std::optional<std::size_t> column = column_of(condition.field);
    if (!column) {
      note_unknown(condition.field);
      continue;
    }
    // The same test twice (a description of repeated or empty words) is tested once.
    const bool repeated = std::any_of(seen.begin(), seen.end(), [&](const LikeCondition* s) {
      return SameName(s->field, condition.field) && s->pattern == condition.pattern;
    });
    if (repeated) continue;
    seen.push_back(&condition);
    try {
      impl->conditions.push_back({*column, LikePattern(condition.pattern)});
    } catch (const PatternError&) {
      throw EngineError(kErrInvalidPattern,
                        condition.field + " LIKE " + Quoted(condition.pattern, '\''));
    }
  }
  if (statement.order_by) {
    impl->order_column = column_of(*statement.order_by);
    if (!impl->order_column) note_unknown(*statement.order_by);
  }
  if (!unknown.empty()) throw EngineError(kErrTooFewParameters, std::to_string(unknown.size()));

  if (impl->order_column) {
    impl->FetchAllAndSort();
  } else {
    impl->FetchOne();
  }
  return std::unique_ptr<Recordset>(new Recordset(std::move(impl)));
}

void Database::Close() {
  if (!db_.IsOpen()) throw EngineError(kErrObjectClosed);
  db_.Close();
}

// ---- the engine object ---------------------------------------------------------

std::unique_ptr<Database> DBEngineObject::OpenDatabase(const std::string& path, long /*options*/) {
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(path, ec);
  if (!std::filesystem::exists(status)) throw EngineError(kErrFileNotFound, path);
  if (!std::filesystem::is_regular_file(status)) throw EngineError(kErrNoPermission, path);
  return std::unique_ptr<Database>(new Database(SqliteDatabase::OpenReadOnly(path)));
}

DBEngineObject& DBEngine() {
  static DBEngineObject engine;
  return engine;
}

}  // namespace product_db
