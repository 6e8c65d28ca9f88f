#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "product_db/file_version.h"
#include "product_db/record_snapshot.h"
#include "product_db/select_statement.h"
#include "product_db/sqlite_db.h"

// The database engine the window works with: open a file, open a read-only
// snapshot over the rows one statement selects (select_statement.h gives the
// statements), walk it, read fields by name. Every failure is raised as an
// engine error with the engine's number and description.
namespace product_db {

class BackgroundIndex;

inline constexpr int kDbOpenSnapshot = 4;

class Recordset {
 public:
  ~Recordset();
  Recordset(const Recordset&) = delete;
  Recordset& operator=(const Recordset&) = delete;

  // Right after opening: 0 for an empty result, at least 1 otherwise. An
  // ordered result knows its full count; an unordered one has read only as
  // far as its first row, so telling empty from non-empty never costs a
  // whole table.
  long RecordCount() const;
  void MoveFirst();
  void MoveNext();
  bool Eof() const;
  // Fields(name).Value of the current row: nullopt when it holds no value.
  // The name ignores case. The text stays valid while the record set is open.
  std::optional<std::string_view> Field(std::string_view name) const;
  // All the rows, to be shown without copying them; valid after Close too.
  std::shared_ptr<const RecordSnapshot> Snapshot();
  void Close();

  struct Impl;

 private:
  friend class Database;
  explicit Recordset(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

class Database {
 public:
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // OpenRecordset(sql, dbOpenSnapshot): the statement is parsed and every
  // pattern checked before anything is read.
  std::unique_ptr<Recordset> OpenRecordset(std::string_view sql, int type = kDbOpenSnapshot);
  void Close();
  // Waits until the table is in memory (the searches after it never read
  // the file but to check it): for tests and the benchmark.
  void WaitForIndex();
  const std::string& Path() const { return path_; }
  // The date the prices are valid from ("2026-05-04") as the file last read
  // records it; nullopt when it records none.
  const std::optional<std::string>& PricesAsOf() const { return prices_as_of_; }
  // The day the file last read was last changed ("2026-05-04", local time):
  // the day its list was put in place.
  const std::string& ListChangedOn() const { return list_changed_on_; }
  // Whether the file last read holds any part (a file whose table cannot be
  // read counts as holding some: its searches say what is wrong with it).
  bool HoldsParts() const { return holds_parts_; }

 private:
  friend class DBEngineObject;
  // A read that keeps finding the file changed under it gives up after this
  // many tries and says so.
  static constexpr int kReadAttempts = 5;

  explicit Database(std::string path);
  // Opens the connection and starts the background read for the version of
  // the file now at the path.
  void OpenVersion(const FileVersion& version);
  // Drops the connection and the in-memory index of the version last read.
  void Forget();
  std::unique_ptr<Recordset> Read(const SelectStatement& statement);

  std::string path_;
  bool closed_ = false;
  std::optional<FileVersion> version_;       // what db_ and index_ were opened for
  std::optional<std::string> prices_as_of_;  // of that version
  std::string list_changed_on_;              // of that version
  bool holds_parts_ = true;                  // of that version
  SqliteDatabase db_;
  std::unique_ptr<BackgroundIndex> index_;
};

class DBEngineObject {
 public:
  // OpenDatabase(path, options): the file is always opened read-only and
  // shared; the program never writes it. `options` is accepted as given.
  // The table Product is read into memory for searching in the background,
  // at a low priority: opening does not wait for it. Each record set is then
  // read from the file that is at the path at that moment: another file put
  // there, or this one changed, is opened and read anew.
  std::unique_ptr<Database> OpenDatabase(const std::string& path, long options = 0);
};

// The one engine object of the program, created on first use.
DBEngineObject& DBEngine();

}  // namespace product_db
