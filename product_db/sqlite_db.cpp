#include "product_db/sqlite_db.h"

#include <sqlite3.h>

#include <utility>

#include "product_db/engine_errors.h"

namespace product_db {

namespace {
// Another program holding the file's lock makes a search wait this long
// before it is told, not five seconds.
constexpr int kBusyTimeoutMs = 250;
// No single value of a price list comes near this; a damaged or hostile file
// claiming more is refused instead of filling memory.
constexpr int kMaxValueBytes = 16 * 1024 * 1024;
}  // namespace

SqliteDatabase SqliteDatabase::Open(const std::string& path, int flags) {
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
  SqliteDatabase db(raw, path);
  if (rc != SQLITE_OK) {
    if (raw == nullptr) throw EngineError(kErrOutOfMemory);
    db.Fail(rc);
  }
  sqlite3_extended_result_codes(raw, 1);
  sqlite3_db_config(raw, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_db_config(raw, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  sqlite3_db_config(raw, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
  sqlite3_db_config(raw, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
  sqlite3_limit(raw, SQLITE_LIMIT_LENGTH, kMaxValueBytes);
  sqlite3_limit(raw, SQLITE_LIMIT_ATTACHED, 0);
  sqlite3_busy_timeout(raw, kBusyTimeoutMs);
  db.Execute("PRAGMA cell_size_check = ON; PRAGMA mmap_size = 0;");
  return db;
}

SqliteDatabase SqliteDatabase::OpenReadOnly(const std::string& path) {
  SqliteDatabase db = Open(path, SQLITE_OPEN_READONLY);
  db.Execute("PRAGMA query_only = ON;");
  // Read the header and the schema now: "not a database" shows at open.
  SqliteStatement probe = db.Prepare("SELECT count(*) FROM sqlite_schema");
  probe.Step();
  return db;
}

SqliteDatabase SqliteDatabase::OpenForWriting(const std::string& path) {
  return Open(path, SQLITE_OPEN_READWRITE);
}

SqliteDatabase::SqliteDatabase(SqliteDatabase&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), path_(std::move(other.path_)) {}

SqliteDatabase& SqliteDatabase::operator=(SqliteDatabase&& other) noexcept {
  if (this != &other) {
    if (db_ != nullptr) sqlite3_close_v2(db_);
    db_ = std::exchange(other.db_, nullptr);
    path_ = std::move(other.path_);
  }
  return *this;
}

SqliteDatabase::~SqliteDatabase() {
  if (db_ != nullptr) sqlite3_close_v2(db_);
}

void SqliteDatabase::Fail(int sqlite_code) const {
  const char* message = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(sqlite_code);
  throw ErrorFromSqlite(sqlite_code, path_, message != nullptr ? message : "");
}

SqliteStatement SqliteDatabase::Prepare(std::string_view sql) const {
  if (db_ == nullptr) throw EngineError(kErrObjectClosed);
  sqlite3_stmt* stmt = nullptr;
  const int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(stmt);
    Fail(rc);
  }
  return SqliteStatement(stmt, this);
}

void SqliteDatabase::Execute(const std::string& sql) const {
  if (db_ == nullptr) throw EngineError(kErrObjectClosed);
  const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) Fail(rc);
}

void SqliteDatabase::Close() {
  if (db_ == nullptr) return;
  const int rc = sqlite3_close(db_);
  if (rc != SQLITE_OK) Fail(rc);
  db_ = nullptr;
}

SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : stmt_(std::exchange(other.stmt_, nullptr)), db_(other.db_) {}

SqliteStatement& SqliteStatement::operator=(SqliteStatement&& other) noexcept {
  if (this != &other) {
    sqlite3_finalize(stmt_);
    stmt_ = std::exchange(other.stmt_, nullptr);
    db_ = other.db_;
  }
  return *this;
}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(stmt_); }

void SqliteStatement::BindText(int index, std::string_view text) {
  const int rc =
      sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  if (rc != SQLITE_OK) db_->Fail(rc);
}

void SqliteStatement::BindNull(int index) {
  const int rc = sqlite3_bind_null(stmt_, index);
  if (rc != SQLITE_OK) db_->Fail(rc);
}

void SqliteStatement::Reset() {
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

bool SqliteStatement::Step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  db_->Fail(rc);
}

int SqliteStatement::ColumnCount() const { return sqlite3_column_count(stmt_); }

std::string SqliteStatement::ColumnName(int column) const {
  const char* name = sqlite3_column_name(stmt_, column);
  return name != nullptr ? name : "";
}

std::optional<std::string_view> SqliteStatement::ColumnText(int column) const {
  if (sqlite3_column_type(stmt_, column) == SQLITE_NULL) return std::nullopt;
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  if (text == nullptr) {
    if (sqlite3_column_bytes(stmt_, column) == 0) return std::string_view();  // an empty blob
    db_->Fail(SQLITE_NOMEM);  // a value that could not be turned into text
  }
  return std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

long long SqliteStatement::ColumnInt(int column) const {
  return sqlite3_column_int64(stmt_, column);
}

}  // namespace product_db
