#pragma once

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
  // lock instead of a freeze. The file's header is read at once, so a file
  // that is no database fails here and not at the first query.
  static SqliteDatabase OpenReadOnly(const std::string& path);
  // Opens an existing (empty) file for writing: only creation does this.
  static SqliteDatabase OpenForWriting(const std::string& path);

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
  bool IsOpen() const { return db_ != nullptr; }
  const std::string& Path() const { return path_; }

  // Raises the engine error for an SQLite result code on this file.
  [[noreturn]] void Fail(int sqlite_code) const;

 private:
  SqliteDatabase(sqlite3* db, std::string path) : db_(db), path_(std::move(path)) {}
  static SqliteDatabase Open(const std::string& path, int flags);

  sqlite3* db_ = nullptr;
  std::string path_;
};

class SqliteStatement {
 public:
  SqliteStatement(SqliteStatement&& other) noexcept;
  SqliteStatement& operator=(SqliteStatement&& other) noexcept;
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;
  ~SqliteStatement();

  void BindText(int index, std::string_view text);
  void BindNull(int index);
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
