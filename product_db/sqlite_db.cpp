#include "product_db/sqlite_db.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <utility>

#include "product_db/engine_errors.h"
#include "product_db/platform_file.h"

namespace product_db {

namespace {

// "file:" URI for a path, with immutable=1: every byte that could be read
// as part of the URI's syntax is percent-encoded.
std::string ImmutableUri(const std::string& path) {
  static const char* const kHex = "0123456789ABCDEF";
  std::string uri = "file:";
  for (const char c : path) {
    const auto b = static_cast<unsigned char>(c);
    if (std::isalnum(b) != 0 || c == '/' || c == '.' || c == '-' || c == '_') {
      uri.push_back(c);
    } else {
      uri += '%';
      uri += kHex[b >> 4U];
      uri += kHex[b & 0xFU];
    }
  }
  return uri + "?immutable=1";
}

// The file's first 100 bytes against its size: the cheap check that a price
// list cut short, or with a damaged header, is refused rather than read as
// fewer rows. An empty file passes: SQLite reads it as an empty database.
// Returns the file's size.
std::uint64_t CheckHeader(const std::string& path) {
  const platform::ReadOnlyFile file(path);
  if (file.Failure() != platform::OpenFailure::kNone) return 0;  // SQLite's own open reports it
  unsigned char h[100] = {};
  platform::FileStat s;
  const bool stated = file.Stat(s);
  const long long read = file.ReadAt(h, sizeof h, 0);
  // A read that fails is the disk's or the network's fault, not the file's.
  if (!stated || read < 0) throw EngineError(kErrDiskIo);
  const auto got = static_cast<std::size_t>(read);
  const auto size = static_cast<std::uint64_t>(s.size);
  if (size == 0) return 0;
  static const unsigned char kMagic[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f',
                                           'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};
  if (std::memcmp(h, kMagic, std::min<std::size_t>(got, 16)) != 0)
    throw EngineError(kErrUnrecognizedFormat, path);
  if (got < sizeof h) throw EngineError(kErrCorrupt, path);
  const auto be32 = [&](std::size_t at) {
    return (std::uint32_t{h[at]} << 24U) | (std::uint32_t{h[at + 1]} << 16U) |
           (std::uint32_t{h[at + 2]} << 8U) | std::uint32_t{h[at + 3]};
  };
  std::uint32_t page_size = (std::uint32_t{h[16]} << 8U) | h[17];
  if (page_size == 1) page_size = 65536;
  const bool power_of_two =
      page_size >= 512 && page_size <= 65536 && (page_size & (page_size - 1)) == 0;
  if (!power_of_two || size % page_size != 0) throw EngineError(kErrCorrupt, path);
  // The page count in the header counts when it was written by the same
  // change as the rest of it (SQLite's own rule).
  const std::uint32_t pages = be32(28);
  const bool count_valid = pages != 0 && be32(24) == be32(92);
  if (count_valid && std::uint64_t{pages} * page_size > size) throw EngineError(kErrCorrupt, path);
  return size;
}

// SQLite's own memory, for every connection of the program together: what
// reading a price list needs is a small fraction of this, and no file can
// make SQLite take more.
constexpr sqlite3_int64 kSqliteHeapLimit = 256LL * 1024 * 1024;

// Another program holding the file's lock makes a search wait this long
// before it is told, not five seconds.
constexpr int kBusyTimeoutMs = 250;
// No single value of a price list comes near this; a damaged or hostile file
// claiming more is refused instead of filling memory.
constexpr int kMaxValueBytes = 16 * 1024 * 1024;

}  // namespace

SqliteDatabase SqliteDatabase::Open(const std::string& path, int flags, bool immutable,
                                    const char* vfs) {
  static std::once_flag heap_limit_set;
  std::call_once(heap_limit_set, [] { sqlite3_hard_heap_limit64(kSqliteHeapLimit); });
  // Each connection is used by one thread at a time (the window's, or the
  // background reader's own): SQLite need not lock on every call.
  flags |= SQLITE_OPEN_NOMUTEX;
  sqlite3* raw = nullptr;
  const std::string name = immutable ? ImmutableUri(path) : path;
  const int rc =
      sqlite3_open_v2(name.c_str(), &raw, flags | (immutable ? SQLITE_OPEN_URI : 0), vfs);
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
  const std::uint64_t size = CheckHeader(path);
  SqliteDatabase db = Open(path, SQLITE_OPEN_READONLY, /*immutable=*/true, platform::ReaderVfs());
  db.file_size_ = size;
  db.Execute("PRAGMA query_only = ON;");
  // Read the header and the schema now: "not a database" shows at open.
  SqliteStatement probe = db.Prepare("SELECT count(*) FROM sqlite_schema");
  probe.Step();
  return db;
}

SqliteDatabase SqliteDatabase::OpenForWriting(const std::string& path) {
  return Open(path, SQLITE_OPEN_READWRITE, false, platform::WriterVfs());
}

SqliteDatabase::SqliteDatabase(SqliteDatabase&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)),
      path_(std::move(other.path_)),
      file_size_(other.file_size_) {}

SqliteDatabase& SqliteDatabase::operator=(SqliteDatabase&& other) noexcept {
  if (this != &other) {
    if (db_ != nullptr) sqlite3_close_v2(db_);
    db_ = std::exchange(other.db_, nullptr);
    path_ = std::move(other.path_);
    file_size_ = other.file_size_;
  }
  return *this;
}

void SqliteDatabase::Interrupt() const {
  if (db_ != nullptr) sqlite3_interrupt(db_);
}

SqliteDatabase::~SqliteDatabase() {
  if (db_ != nullptr) sqlite3_close_v2(db_);
}

void SqliteDatabase::QuickCheck() const {
  SqliteStatement check = Prepare("PRAGMA quick_check(1)");
  if (!check.Step() || check.ColumnText(0).value_or("") != "ok")
    throw EngineError(kErrCorrupt, path_);
}

namespace {
struct RowTestCall {
  SqliteDatabase::RowTest test;
  int arguments;
};

void CallRowTest(sqlite3_context* context, int count, sqlite3_value** values) {
  auto* call = static_cast<RowTestCall*>(sqlite3_user_data(context));
  constexpr int kMaxArguments = 8;
  std::optional<std::string_view> given[kMaxArguments];
  for (int i = 0; i < count && i < kMaxArguments; ++i) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(values[i]));
    if (text != nullptr) {
      given[i] = std::string_view(text, static_cast<std::size_t>(sqlite3_value_bytes(values[i])));
    } else if (sqlite3_value_type(values[i]) != SQLITE_NULL) {
      given[i] = std::string_view();  // an empty blob
    }
  }
  try {
    sqlite3_result_int(context, call->test(given) ? 1 : 0);
  } catch (const std::bad_alloc&) {
    sqlite3_result_error_nomem(context);
  } catch (const std::exception& error) {
    sqlite3_result_error(context, error.what(), -1);
  }
}
}  // namespace

void SqliteDatabase::DefineRowTest(const std::string& name, int arguments, RowTest test) const {
  if (arguments > 8) throw EngineError(kErrInvalidArgument);
  auto* call = new RowTestCall{std::move(test), arguments};
  const int rc = sqlite3_create_function_v2(
      db_, name.c_str(), arguments, SQLITE_UTF8 | SQLITE_DIRECTONLY | SQLITE_DETERMINISTIC, call,
      CallRowTest, nullptr, nullptr, [](void* p) { delete static_cast<RowTestCall*>(p); });
  if (rc != SQLITE_OK) Fail(rc);
}

std::string SqliteDatabase::ResolveTable(const std::string& table) const {
  SqliteStatement lookup = Prepare(
      "SELECT name, type = 'table' AND sql NOT LIKE 'CREATE VIRTUAL%' FROM sqlite_schema "
      "WHERE type IN ('table', 'view') AND lower(name) = lower(?1) "
      "ORDER BY type = 'view', name LIMIT 1");
  lookup.BindText(1, table);
  if (!lookup.Step()) throw EngineError(kErrTableNotFound, table);
  std::string name(lookup.ColumnText(0).value_or(""));
  if (lookup.ColumnInt(1) == 0) throw EngineError(kErrNotATable, name);
  return name;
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

void SqliteStatement::BindBorrowedText(int index, std::string_view text) {
  const int rc =
      sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
  if (rc != SQLITE_OK) db_->Fail(rc);
}

void SqliteStatement::BindInt(int index, long long value) {
  const int rc = sqlite3_bind_int64(stmt_, index, value);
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
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  if (text == nullptr) {
    if (sqlite3_column_type(stmt_, column) == SQLITE_NULL) return std::nullopt;
    if (sqlite3_column_bytes(stmt_, column) == 0) return std::string_view();  // an empty blob
    db_->Fail(SQLITE_NOMEM);  // a value that could not be turned into text
  }
  return std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

long long SqliteStatement::ColumnInt(int column) const {
  return sqlite3_column_int64(stmt_, column);
}

}  // namespace product_db
