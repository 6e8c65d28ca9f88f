#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Small RAII wrappers over the SQLite C API. <sqlite3.h> stays in the .cpp:
// nothing above this layer sees SQLite's types. Every failure is raised as
// the engine's error (engine_errors.h).
struct sqlite3;
struct sqlite3_stmt;

namespace product_db {

class SqliteStatement;

class SqliteDatabase {
 public:
  // Opens an existing file read-only, hardened as for a file from anywhere:
  // defensive mode, no trusted schema, no triggers, no memory mapping, cell
  // checks on, bounded value sizes, and a short wait for another program's
  // lock instead of a freeze. The file's header is checked first (a file cut
  // short is refused here, not read as fewer rows), and the schema is read
  // at once, so a file that is no database fails here and not later.
  //
  // The connection is immutable: it takes no lock and never opens, creates
  // or removes anything beside the file (a journal, a write-ahead log, its
  // index), so reading changes nothing in the folder. It therefore does not
  // see later changes either: file_version.h tells when to open a new one.
  static SqliteDatabase OpenReadOnly(const std::string& path);
  // Opens an existing (empty) file for writing: only creation and the import
  // do this. The file is opened by the path as given (the links in it are
  // not resolved, so a path through a folder held open, /proc/self/fd/N/...,
  // stays on that folder).
  static SqliteDatabase OpenForWriting(const std::string& path);

  SqliteDatabase() = default;
  SqliteDatabase(SqliteDatabase&& other) noexcept;
  SqliteDatabase& operator=(SqliteDatabase&& other) noexcept;
  SqliteDatabase(const SqliteDatabase&) = delete;
  SqliteDatabase& operator=(const SqliteDatabase&) = delete;
  ~SqliteDatabase();

  SqliteStatement Prepare(std::string_view sql) const;
  // Runs statements that return no rows.
  void Execute(const std::string& sql) const;
  // Closes the connection; raises when SQLite cannot.
  void Close();
  // Makes the statement running on another thread stop soon with an
  // SQLITE_INTERRUPT failure (the one call SQLite allows from another thread).
  void Interrupt() const;
  const std::string& Path() const { return path_; }

  // A function statements on this connection may call by `name` with
  // `arguments` values: true or false for the values it is given (nullopt for
  // NULL). It may be called only from statements the program itself writes.
  using RowTest = std::function<bool(const std::optional<std::string_view>* values)>;
  void DefineRowTest(const std::string& name, int arguments, RowTest test) const;

  // The name of table `table` as the file spells it, looked up ignoring case;
  // the engine's "cannot find the input table" when there is none. Only a
  // table of its own is read: a view or a virtual table of that name (which
  // could compute rows without end) is refused.
  std::string ResolveTable(const std::string& table) const;

  // Raises the engine error for an SQLite result code on this file.
  [[noreturn]] void Fail(int sqlite_code) const;

  // Raises the engine's "may be corrupt" unless SQLite's quick check passes.
  // It reads every page: for a table that looks empty, to tell a truly empty
  // price list from a damaged one.
  void QuickCheck() const;

  // The file's size when it was opened read-only.
  std::uint64_t FileSize() const { return file_size_; }

 private:
  SqliteDatabase(sqlite3* db, std::string path) : db_(db), path_(std::move(path)) {}
  static SqliteDatabase Open(const std::string& path, int flags, bool immutable = false,
                             const char* vfs = nullptr);

  sqlite3* db_ = nullptr;
  std::string path_;
  std::uint64_t file_size_ = 0;
};

class SqliteStatement {
 public:
  SqliteStatement(SqliteStatement&& other) noexcept;
  SqliteStatement& operator=(SqliteStatement&& other) noexcept;
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;
  ~SqliteStatement();

  void BindText(int index, std::string_view text);
  // Binds without a copy: `text` must stay as it is until the statement is
  // reset or bound again.
  void BindBorrowedText(int index, std::string_view text);
  void BindNull(int index);
  void BindInt(int index, long long value);
  // Ready to run again with new bindings.
  void Reset();
  // True when a row is ready; false when the statement is done.
  bool Step();
  int ColumnCount() const;
  std::string ColumnName(int column) const;
  // The column's value of the current row as text; nullopt for NULL. Valid
  // until the next Step.
  std::optional<std::string_view> ColumnText(int column) const;
  long long ColumnInt(int column) const;

 private:
  friend class SqliteDatabase;
  SqliteStatement(sqlite3_stmt* stmt, const SqliteDatabase* db) : stmt_(stmt), db_(db) {}

  sqlite3_stmt* stmt_ = nullptr;
  const SqliteDatabase* db_ = nullptr;
};

}  // namespace product_db
