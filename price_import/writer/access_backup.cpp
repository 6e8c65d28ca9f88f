/*
 * Copies a target that is an Access database to the first free numbered name beside it before it
 * is replaced, and tells a dry run which name that copy would take. Other targets get nullopt.
 */
#include "price_import/writer/access_backup.h"

#include <filesystem>
#include <system_error>

#include "base/utf8_path.h"
#include "price_import/sources/source_error.h"
#include "product_db/access_file.h"

namespace price_list {

namespace {

constexpr int kMostBackups = 99;

// For example, n = 1 gives 'Products.mdb.access-backup' and n = 3 gives
// 'Products.mdb.access-backup-3'.
std::string BackupName(const std::string& target, int n) {
  return target + ".access-backup" + (n == 1 ? std::string() : "-" + std::to_string(n));
}

}  // namespace

std::optional<std::string> KeepAccessList(const std::string& target) {
  if (!product_db::IsAccessDatabase(target)) return std::nullopt;
  std::error_code error;
  for (int n = 1; n <= kMostBackups; ++n) {
    const std::string backup = BackupName(target, n);
    // Created anew (never through a name someone left there, nor a link):
    // a copy that exists fails and the next name is tried.
    if (std::filesystem::copy_file(base::Utf8Path(target), base::Utf8Path(backup),
                                   std::filesystem::copy_options::none, error)) {
      return backup;
    }
    // Any error other than a taken name stops the search and is named in the message.
    if (error != std::errc::file_exists) break;
  }
  throw SourceError("the Access database it would replace, " + target +
                    ", cannot be kept as a copy beside it (" +
                    (error ? error.message() : "every backup name is taken") +
                    "): nothing is replaced. Make room, or move the old backups away, and import "
                    "again");
}

std::optional<std::string> AccessBackupName(const std::string& target) {
  if (!product_db::IsAccessDatabase(target)) return std::nullopt;
  for (int n = 1; n <= kMostBackups; ++n) {
    std::error_code error;
    // symlink_status looks at a link itself, so even a link to nothing makes its name taken.
    if (!std::filesystem::exists(
            std::filesystem::symlink_status(base::Utf8Path(BackupName(target, n)), error))) {
      return BackupName(target, n);
    }
  }
  // All 99 names are taken, so KeepAccessList could make no copy either.
  return std::nullopt;
}

}  // namespace price_list
