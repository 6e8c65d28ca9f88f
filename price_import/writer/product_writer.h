#pragma once

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include <optional>
#include <string>

#include "price_import/sources/price_list_source.h"
#include "price_import/writer/insert_queue.h"
#include "product_db/sqlite_db.h"

namespace price_list {

// Writes a new price-list file beside `target` and puts it in place only on
// Commit: until then, and after any failure, the file at `target` is exactly
// as it was. The new file has the schema CreateEmptyProductsFile gives.
//
// The folder may be shared with other users, even writable by them: the
// new file is made in a folder of the import's own (mode 0700, a name
// nobody can guess) that it holds open, and written, given its owner and
// mode, synced and renamed into place through descriptors, never through a
// path another user could have changed. A target that is a link is
// followed: the file it points to is replaced and the link stays. A target
// that is not a regular file (a device, a pipe, a folder) is refused.
//
// On Windows the new file is written beside the target under a name of this
// machine's and process's, given the old file's permissions (its DACL) and
// moved over it (MoveFileExW), waiting a moment while a window is reading
// the old one.
class ProductWriter {
 public:
  explicit ProductWriter(const std::string& target);
  ~ProductWriter();  // removes the unfinished file unless committed
  ProductWriter(const ProductWriter&) = delete;
  ProductWriter& operator=(const ProductWriter&) = delete;

  // The row must have no RowProblem. It is written on a thread of the
  // writer's own; a failure to write it is raised by a later call.
  void Add(const SourceRow& row);
  // No more rows: the writer goes on to index them on its own thread, while
  // the caller may do other work before Commit (which waits for it).
  void EndRows();
  // The new file's database once every row and its indexes are in (waits
  // for them), to read rows back from before Commit: row n is rowid n.
  const product_db::SqliteDatabase& WrittenRows();
  // The date the prices are valid from (an ISO date), recorded at Commit.
  void SetPricesDate(const std::string& iso_date);
  // Finishes the file, syncs it and renames it over the target.
  void Commit();
  long long Rows() const { return rows_; }

 private:
  // The new file's database, at `path` as SQLite names it, and its end.
  void StartDatabase(const std::string& path);
  void FinishDatabase();
  void DropDatabase();                 // closes it unfinished
  void Insert(const RowBatch& batch);  // on the queue's thread
  void BuildIndexes();                 // on the queue's thread, after the rows
  void Discard();

  std::string target_;  // as given, for messages
#if defined(_WIN32)
  std::string work_path_;  // the new file beside the target
  // Held open (sharing everything) for the import's life: a work file that
  // no process holds is a leftover, whatever process ID its name carries.
  void* hold_ = nullptr;
  void LetGo();  // of hold_
#else
  std::string name_;       // the file's name in its folder (the link's target's)
  int folder_fd_ = -1;     // the target's folder
  std::string work_name_;  // our own folder in it
  int work_fd_ = -1;       // and held open
  struct stat work_ {};    // what our folder is
#endif
  std::optional<product_db::SqliteDatabase> db_;
  std::optional<product_db::SqliteStatement> insert_;
  std::optional<product_db::SqliteStatement> insert_default_price_;
  std::optional<InsertQueue> queue_;  // the rows on their way to insert_
  long long rows_ = 0;
  bool rows_ended_ = false;
  std::optional<std::string> prices_date_;
  bool committed_ = false;
};

// The name of the folder (on Windows, the file) an import works in beside
// `name`: ".NAME.import-HOST-PID-XXXXXX", for this machine and this process.
std::string WorkFolderPrefix(const std::string& name);

}  // namespace price_list
