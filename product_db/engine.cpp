#include "product_db/engine.h"

#include <algorithm>
#include <numeric>

#include "product_db/background_index.h"
#include "product_db/cell_store.h"
#include "product_db/direct_search.h"
#include "product_db/engine_errors.h"
#include "product_db/file_version.h"
#include "product_db/like_pattern.h"
#include "product_db/platform_file.h"
#include "product_db/product_index.h"
#include "product_db/product_schema.h"
#include "product_db/read_budget.h"
#include "product_db/select_statement.h"
#include "text/text_fold.h"

namespace product_db {

namespace {

// The statement's conditions against the table's columns: unknown names are
// parameters without values (3061), malformed patterns 3075. The same test
// twice (a description of repeated or empty words) is kept once.
std::vector<ColumnCondition> Compile(const SelectStatement& statement,
                                     const std::vector<std::string>& columns) {
  std::vector<std::string> unknown;
  const auto note_unknown = [&](const std::string& name) {
    if (!FindColumn(unknown, name)) unknown.push_back(name);
  };
  std::vector<ColumnCondition> compiled;
  std::vector<const LikeCondition*> seen;
  for (const LikeCondition& condition : statement.conditions) {
    const std::optional<std::size_t> column = FindColumn(columns, condition.field);
    if (!column) {
      note_unknown(condition.field);
      continue;
    }
    const bool repeated = std::any_of(seen.begin(), seen.end(), [&](const LikeCondition* s) {
      return text::EqualsIgnoringAsciiCase(s->field, condition.field) &&
             s->pattern == condition.pattern;
    });
    if (repeated) continue;
    seen.push_back(&condition);
    try {
      compiled.push_back({*column, LikePattern(condition.pattern)});
    } catch (const PatternError&) {
      throw EngineError(kErrInvalidPattern,
                        condition.field + " LIKE " + Quoted(condition.pattern, '\''));
    }
  }
  if (statement.order_by && !FindColumn(columns, *statement.order_by))
    note_unknown(*statement.order_by);
  if (!unknown.empty()) throw EngineError(kErrTooFewParameters, std::to_string(unknown.size()));
  return compiled;
}

// Rows read through SQLite and kept: the general path, for any table and order.
class StoredRows : public RecordSnapshot {
 public:
  StoredRows(std::vector<std::string> columns, const SqliteDatabase& db)
      : columns_(std::move(columns)), budget_(db.FileSize(), db.Path()) {}

  void AddRow(const SqliteStatement& source) {
    for (std::size_t c = 0; c < columns_.size(); ++c) {
      const std::optional<std::string_view> value = source.ColumnText(static_cast<int>(c));
      budget_.Spend(value ? value->size() : 0);
      cells_.Add(value);
    }
  }

  // Rows without a value first, then by folded text; ties keep their order.
  void SortBy(std::size_t column) {
    const std::size_t rows = RowsRead();
    std::vector<std::optional<std::string>> keys(rows);
    for (std::size_t r = 0; r < rows; ++r) {
      const std::optional<std::string_view> value = cells_.Get(r * columns_.size() + column);
      if (value) keys[r] = text::FoldCase(*value);
    }
    order_.resize(rows);
    std::iota(order_.begin(), order_.end(), std::size_t{0});
    std::stable_sort(order_.begin(), order_.end(),
                     [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    sorted_ = true;
  }

  std::size_t RowsRead() const { return columns_.empty() ? 0 : cells_.Size() / columns_.size(); }
  std::size_t Count() const override { return RowsRead(); }
  const std::vector<std::string>& Columns() const override { return columns_; }
  std::optional<std::string_view> Cell(std::size_t row, std::size_t column) const override {
    return cells_.Get((sorted_ ? order_[row] : row) * columns_.size() + column);
  }

 private:
  std::vector<std::string> columns_;
  ReadBudget budget_;
  CellStore cells_;
  std::vector<std::size_t> order_;
  bool sorted_ = false;
};

}  // namespace

// ---- Recordset ------------------------------------------------------------------

struct Recordset::Impl {
  // An unordered statement reads its rows as it goes: opening one reads only
  // as far as the first row that meets the conditions.
  std::optional<SqliteStatement> source;
  std::vector<ColumnCondition> conditions;
  std::shared_ptr<StoredRows> read_so_far;

  std::shared_ptr<const RecordSnapshot> rows;
  std::size_t position = 0;
  bool closed = false;

  bool SourceRowMeets() const {
    std::string folded;
    for (const ColumnCondition& condition : conditions) {
      const std::optional<std::string_view> value =
          source->ColumnText(static_cast<int>(condition.column));
      if (!value) return false;  // no value matches no pattern
      folded = text::FoldCase(*value);
      if (!condition.pattern.Matches(folded)) return false;
    }
    return true;
  }

  // Reads on until one more row is kept; false once the statement is done.
  bool FetchOne() {
    if (!source) return false;
    while (source->Step()) {
      if (!SourceRowMeets()) continue;
      read_so_far->AddRow(*source);
      return true;
    }
    source.reset();
    return false;
  }

  void CheckOpen() const {
    if (closed) throw EngineError(kErrObjectClosed);
  }

  bool AtEnd() {
    if (position < rows->Count()) return false;
    return !FetchOne();
  }
};

Recordset::Recordset(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Recordset::~Recordset() = default;

long Recordset::RecordCount() const {
  impl_->CheckOpen();
  return static_cast<long>(impl_->rows->Count());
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
  const std::size_t column = impl_->rows->RequireColumn(name);
  if (impl_->AtEnd()) throw EngineError(kErrNoCurrentRecord);
  return impl_->rows->Cell(impl_->position, column);
}

std::shared_ptr<const RecordSnapshot> Recordset::Snapshot() {
  impl_->CheckOpen();
  while (impl_->FetchOne()) {
  }
  return impl_->rows;
}

void Recordset::Close() {
  impl_->CheckOpen();
  impl_ = std::make_unique<Impl>();
  impl_->closed = true;
}

// ---- Database -------------------------------------------------------------------

Database::Database(std::string path) : path_(std::move(path)) {}

Database::~Database() = default;

void Database::Forget() {
  index_.reset();
  db_ = SqliteDatabase();
  version_.reset();
  prices_as_of_.reset();
}

namespace {

// The one row of the prices' date table, when the file has that table (a
// real one) and it holds one valid date; otherwise nothing: the date is a
// note beside the list, and a file without it is a sound file.
std::optional<std::string> ReadPricesDate(const SqliteDatabase& db) {
  try {
    SqliteStatement find = db.Prepare(
        "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = ?1 AND sql NOT LIKE "
        "'CREATE VIRTUAL%'");
    find.BindText(1, kPricesDateTable);
    if (!find.Step() || find.ColumnInt(0) != 1) return std::nullopt;
    SqliteStatement read = db.Prepare("SELECT " + std::string(kPricesDateColumn) + " FROM " +
                                      std::string(kPricesDateTable) + " LIMIT 2");
    if (!read.Step()) return std::nullopt;
    const std::optional<std::string_view> text = read.ColumnText(0);
    if (!text || !IsIsoDate(*text)) return std::nullopt;
    std::string date(*text);
    if (read.Step()) return std::nullopt;  // two dates: neither is known to hold
    return date;
  } catch (const base::RuntimeError&) {
    return std::nullopt;
  }
}

// Whether table Product holds a row; true when it cannot be read (the
// search that reads it then tells why).
bool ReadHoldsParts(const SqliteDatabase& db) {
  try {
    SqliteStatement any = db.Prepare(
        "SELECT 1 FROM " + Quoted(db.ResolveTable(std::string(kProductTable)), '"') + " LIMIT 1");
    return any.Step();
  } catch (const base::RuntimeError&) {
    return true;
  }
}

}  // namespace

void Database::OpenVersion(const FileVersion& version) {
  // The old file's connection and its background read go first: nothing of
  // a replaced or changed file is kept open.
  Forget();
  db_ = SqliteDatabase::OpenReadOnly(path_);
  prices_as_of_ = ReadPricesDate(db_);
  holds_parts_ = ReadHoldsParts(db_);
  list_changed_on_ = platform::LocalDate(version.modified_ns);
  index_ = std::make_unique<BackgroundIndex>(path_, version);
  version_ = version;
}

std::unique_ptr<Recordset> Database::OpenRecordset(std::string_view sql, int type) {
  if (closed_) throw EngineError(kErrObjectClosed);
  if (type != kDbOpenSnapshot) throw EngineError(kErrInvalidArgument);
  const SelectStatement statement = ParseSelect(sql);
  // Nothing is held open once the search is answered (see ReleaseOpenFiles).
  struct ReleaseOnReturn {
    ReleaseOnReturn() = default;
    ReleaseOnReturn(const ReleaseOnReturn&) = delete;
    ReleaseOnReturn& operator=(const ReleaseOnReturn&) = delete;
    ~ReleaseOnReturn() { platform::ReleaseOpenFiles(); }
  } const release;
  // Every read answers from the file that is at the path now, read whole from
  // one version of it: a read during which the file changed is done again.
  for (int attempt = 1;; ++attempt) {
    FileVersion version;
    try {
      version = SettledFileVersion(path_);
    } catch (...) {
      Forget();
      throw;
    }
    try {
      if (!version_ || *version_ != version) OpenVersion(version);
    } catch (...) {
      Forget();
      // A file replaced or rewritten while it was opened can look damaged
      // or without its table: only an error met on a file that stayed as it
      // was is the file's.
      if (CurrentFileVersion(path_) == version) throw;
      if (attempt == kReadAttempts) throw EngineError(kErrListChanging, path_);
      continue;
    }
    try {
      std::unique_ptr<Recordset> rs = Read(statement);
      if (CurrentFileVersion(path_) == version) return rs;
    } catch (...) {
      // A file changing under the read can look damaged: only an error met
      // on a file that stayed as it was is the file's.
      if (CurrentFileVersion(path_) == version) throw;
    }
    if (attempt == kReadAttempts) {
      Forget();
      throw EngineError(kErrListChanging, path_);
    }
  }
}

std::unique_ptr<Recordset> Database::Read(const SelectStatement& statement) {
  const std::string table = db_.ResolveTable(statement.table);
  auto impl = std::make_unique<Recordset::Impl>();

  // The window's searches: table Product in part-number order, from memory;
  // before the memory holds it, from the file.
  if (statement.order_by && text::EqualsIgnoringAsciiCase(*statement.order_by, kPartNumber.name) &&
      text::EqualsIgnoringAsciiCase(table, kProductTable)) {
    std::shared_ptr<const ProductIndex> index = index_->Ready();
    if (!index) {
      std::vector<std::string> columns;
      {
        const SqliteStatement names = db_.Prepare("SELECT * FROM " + Quoted(table, '"'));
        for (int c = 0; c < names.ColumnCount(); ++c) columns.push_back(names.ColumnName(c));
      }
      const BackgroundIndex::Hold hold(*index_);
      impl->rows = SearchFile(db_, table, columns, Compile(statement, columns));
      if (impl->rows) return std::unique_ptr<Recordset>(new Recordset(std::move(impl)));
      index = index_->For(db_, table);
    }
    if (index) {
      impl->rows =
          std::make_shared<IndexedRows>(index, index->Search(Compile(statement, index->Columns())));
      return std::unique_ptr<Recordset>(new Recordset(std::move(impl)));
    }
  }

  // Any other statement reads through SQLite. An unordered one reads only as
  // far as its first row now and the rest when asked for.
  impl->source.emplace(db_.Prepare("SELECT * FROM " + Quoted(table, '"')));
  std::vector<std::string> columns;
  columns.reserve(static_cast<std::size_t>(impl->source->ColumnCount()));
  for (int c = 0; c < impl->source->ColumnCount(); ++c)
    columns.push_back(impl->source->ColumnName(c));
  impl->conditions = Compile(statement, columns);
  impl->read_so_far = std::make_shared<StoredRows>(columns, db_);
  impl->rows = impl->read_so_far;
  if (statement.order_by) {
    while (impl->FetchOne()) {
    }
    impl->read_so_far->SortBy(*FindColumn(columns, *statement.order_by));
  } else {
    impl->FetchOne();
  }
  // A whole table that looks empty: make sure it is not a damaged one.
  if (statement.conditions.empty() && impl->rows->Count() == 0) db_.QuickCheck();
  return std::unique_ptr<Recordset>(new Recordset(std::move(impl)));
}

void Database::WaitForIndex() {
  if (index_) index_->Wait();
}

void Database::Close() {
  if (closed_) throw EngineError(kErrObjectClosed);
  index_.reset();
  db_.Close();
  version_.reset();
  closed_ = true;
}

// ---- the engine object ---------------------------------------------------------

std::unique_ptr<Database> DBEngineObject::OpenDatabase(const std::string& path, long /*options*/) {
  std::unique_ptr<Database> db(new Database(path));
  db->OpenVersion(SettledFileVersion(path));
  return db;
}

DBEngineObject& DBEngine() {
  static DBEngineObject engine;
  return engine;
}

}  // namespace product_db
