#include "tools/import/product_writer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "product_db/create_db.h"
#include "product_db/engine_errors.h"
#include "product_db/product_schema.h"
#include "product_db/text_fold.h"
#include "toolkit/runtime_error.h"

namespace price_list {

namespace {

// INSERT INTO Product (PartNumber, ...) VALUES (?1, ...): parameter n is the
// table's column n, with or without ListPrice.
std::string InsertSql(bool with_price) {
  std::string names;
  std::string values;
  for (std::size_t i = 0; i < product_db::kProductColumns.size(); ++i) {
    const product_db::ProductColumn& column = product_db::kProductColumns[i];
    if (!with_price && column.name == product_db::kListPrice.name) continue;
    names += (names.empty() ? "" : ", ") + std::string(column.name);
    values += (values.empty() ? "?" : ", ?") + std::to_string(i + 1);
  }
  return "INSERT INTO " + std::string(product_db::kProductTable) + " (" + names + ") VALUES (" +
         values + ")";
}

void SyncPath(const std::string& path, int flags) {
  const int fd = ::open(path.c_str(), flags);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

namespace {

// Files an import left behind when it was killed outright: ".NAME.import-PID-N"
// whose process is gone. Only their names' own pattern is ever removed.
void RemoveLeftovers(const std::filesystem::path& folder, const std::string& name) {
  const std::string prefix = "." + name + ".import-";
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string file = entry.path().filename().string();
    if (!file.starts_with(prefix)) continue;
    const std::string rest = file.substr(prefix.size());
    const std::size_t dash = rest.find('-');
    if (dash == std::string::npos || dash == 0) continue;
    char* end = nullptr;
    const long pid = std::strtol(rest.c_str(), &end, 10);
    if (end != rest.c_str() + dash || pid <= 0) continue;
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
      std::filesystem::remove(entry.path(), ec);
  }
}

}  // namespace

ProductWriter::ProductWriter(std::string target) : target_(std::move(target)) {
  const std::filesystem::path path(target_);
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
  RemoveLeftovers(folder, path.filename().string());
  // A name of our own beside the target: the final rename stays on one file system.
  for (int attempt = 0;; ++attempt) {
    temporary_ = (folder / ("." + path.filename().string() + ".import-" +
                            std::to_string(::getpid()) + "-" + std::to_string(attempt)))
                     .string();
    try {
      product_db::CreateEmptyProductsFile(temporary_);
      break;
    } catch (const toolkit::RuntimeError& error) {
      // That name is taken: try the next.
      if (error.Number() != product_db::kErrDatabaseExists.number || attempt > 100) throw;
    }
  }
  try {
    db_ = product_db::SqliteDatabase::OpenForWriting(temporary_);
    // The file is thrown away on any failure, so no rollback journal is needed.
    db_->Execute(
        "PRAGMA journal_mode = MEMORY; PRAGMA synchronous = OFF; PRAGMA cache_size = -131072; "
        "BEGIN;");
    insert_ = db_->Prepare(InsertSql(true));
    // A row without a price leaves ListPrice out, so the column's default applies.
    insert_default_price_ = db_->Prepare(InsertSql(false));
  } catch (...) {
    std::remove(temporary_.c_str());
    throw;
  }
}

ProductWriter::~ProductWriter() {
  if (committed_) return;
  insert_.reset();
  insert_default_price_.reset();
  db_.reset();
  std::remove(temporary_.c_str());
}

void ProductWriter::Add(const SourceRow& row) {
  const std::optional<std::string>* fields[] = {&row.part_number, &row.d2i_reference,
                                                &row.list_price, &row.description};
  product_db::SqliteStatement& insert = row.list_price ? *insert_ : *insert_default_price_;
  for (int i = 0; i < 4; ++i) {
    if (i == 2 && !row.list_price) continue;
    if (*fields[i]) {
      insert.BindText(i + 1, **fields[i]);
    } else {
      insert.BindNull(i + 1);
    }
  }
  insert.Step();
  insert.Reset();
  ++rows_;
}

void ProductWriter::SetPricesDate(const std::string& iso_date) {
  db_->Execute(product_db::PricesDateSchemaSql());
  product_db::SqliteStatement insert =
      db_->Prepare("INSERT INTO " + std::string(product_db::kPricesDateTable) + " VALUES (?1)");
  insert.BindText(1, iso_date);
  insert.Step();
}

void ProductWriter::KeepPermissions() const {
  // A list imported again keeps the old file's mode, and its owner and group
  // when root imports; a new one is readable by every user whatever the
  // umask: every counter's user must be able to open it.
  struct stat old {};
  mode_t mode = 0644;
  if (::stat(target_.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
    mode = old.st_mode & 07777;
    if (::geteuid() == 0 && ::chown(temporary_.c_str(), old.st_uid, old.st_gid) != 0) {
      throw toolkit::RuntimeError(product_db::kErrNoPermission.number,
                                  "Cannot give the new price list the owner of '" + target_ + "'.");
    }
  }
  if (::chmod(temporary_.c_str(), mode) != 0) {
    throw toolkit::RuntimeError(
        product_db::kErrNoPermission.number,
        "Cannot give the new price list the permissions of '" + target_ + "'.");
  }
}

void ProductWriter::Commit() {
  insert_.reset();
  insert_default_price_.reset();
  db_->Execute("COMMIT;");
  db_->Close();
  db_.reset();
  KeepPermissions();
  SyncPath(temporary_, O_RDONLY);
  if (std::rename(temporary_.c_str(), target_.c_str()) != 0) {
    throw toolkit::RuntimeError(product_db::kErrDiskIo.number,
                                "Cannot put the new price list in place at '" + target_ + "'.");
  }
  committed_ = true;
  const std::filesystem::path folder = std::filesystem::path(target_).parent_path();
  SyncPath(folder.empty() ? "." : folder.string(), O_RDONLY | O_DIRECTORY);
}

}  // namespace price_list
