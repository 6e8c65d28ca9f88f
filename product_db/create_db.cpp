#include "product_db/create_db.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "product_db/engine_errors.h"
#include "product_db/product_schema.h"
#include "product_db/sqlite_db.h"

namespace product_db {

namespace {

toolkit::RuntimeError ErrorFromErrno(int error, const std::string& path) {
  switch (error) {
    case EEXIST:
      return EngineError(kErrDatabaseExists);
    case EACCES:
    case EPERM:
    case EROFS:
      return EngineError(kErrNoWritePermission, path);
    case ENOSPC:
    case EDQUOT:
      return EngineError(kErrDiskFull);
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
      return EngineError(kErrInvalidPath, std::filesystem::path(path).parent_path().string());
    default:
      return EngineError(kErrDiskIo);
  }
}

void RemoveTemporary(const std::string& temporary) {
  std::remove(temporary.c_str());
  std::remove((temporary + "-journal").c_str());
}

// Puts the finished file in place unless something stands at `path`.
void LinkIntoPlace(const std::string& temporary, const std::string& path) {
  if (::link(temporary.c_str(), path.c_str()) == 0) {
    std::remove(temporary.c_str());
    return;
  }
  const int link_error = errno;
  if (link_error != EPERM && link_error != ENOTSUP && link_error != EOPNOTSUPP) {
    throw ErrorFromErrno(link_error, path);
  }
  // A file system without hard links: rename, refusing to replace anything.
  if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) != 0) {
    throw ErrorFromErrno(errno, path);
  }
}

}  // namespace

void CreateEmptyProductsFile(const std::string& path) {
  struct stat existing {};
  if (::lstat(path.c_str(), &existing) == 0) throw EngineError(kErrDatabaseExists);

  const std::filesystem::path target(path);
  const std::filesystem::path folder =
      target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec))
    throw EngineError(kErrInvalidPath, folder.string());

  std::string temporary = (folder / ("." + target.filename().string() + ".new-XXXXXX")).string();
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) throw ErrorFromErrno(errno, path);
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  ::close(fd);

  try {
    SqliteDatabase created = SqliteDatabase::OpenForWriting(temporary);
    created.Execute("BEGIN;" + ProductSchemaSql() + "COMMIT;");
    created.Close();
    LinkIntoPlace(temporary, path);
  } catch (...) {
    RemoveTemporary(temporary);
    throw;
  }
}

}  // namespace product_db
