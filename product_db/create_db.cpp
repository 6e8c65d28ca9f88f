#include "product_db/create_db.h"

#include <filesystem>

#include "base/utf8_path.h"
#include "product_db/engine_errors.h"
#include "product_db/platform_file.h"
#include "product_db/product_schema.h"
#include "product_db/sqlite_db.h"

namespace product_db {

namespace {

// Raises the error for a failure to create or place `path`.
void Raise(platform::CreateFailure failure, const std::string& path) {
  switch (failure) {
    case platform::CreateFailure::kNone:
      return;
    case platform::CreateFailure::kExists:
      throw EngineError(kErrDatabaseExists);
    case platform::CreateFailure::kNoWritePermission:
      throw EngineError(kErrNoWritePermission, path);
    case platform::CreateFailure::kDiskFull:
      throw EngineError(kErrDiskFull);
    case platform::CreateFailure::kInvalidPath:
      throw EngineError(kErrInvalidPath, base::Utf8String(base::Utf8Path(path).parent_path()));
    case platform::CreateFailure::kIo:
      throw EngineError(kErrDiskIo);
  }
}

void RemoveTemporary(const std::string& temporary) {
  platform::RemoveFile(temporary);
  platform::RemoveFile(temporary + "-journal");
}

// A price list that is a link to nothing (the package's link, the shop's
// list and its folder removed): the list is made where the link points when
// that folder is there to write in, else the link is said to point nowhere.
void CreateAtMissingLinkTarget(const std::string& path, const std::string& target) {
  const auto nowhere = [&] {
    return base::RuntimeError(
        kErrFileNotFound.number,
        "The price list '" + path + "' is a link to '" + target +
            "', which is missing. Reinstall the package to make an empty price list there, or "
            "load a price list into it with corvanta-import.");
  };
  const std::filesystem::path folder = base::Utf8Path(target).parent_path();
  if (!platform::IsFolder(base::Utf8String(folder))) throw nowhere();
  try {
    CreateEmptyProductsFile(target);
  } catch (const base::RuntimeError& e) {
    if (e.Number() == kErrNoWritePermission.number || e.Number() == kErrDatabaseExists.number) {
      throw nowhere();
    }
    throw;
  }
}

}  // namespace

void CreateEmptyProductsFile(const std::string& path) {
  if (platform::AnythingAt(path)) {
    if (const auto target = platform::MissingLinkTarget(path)) {
      CreateAtMissingLinkTarget(path, *target);
      return;
    }
    throw EngineError(kErrDatabaseExists);
  }

  const std::filesystem::path target = base::Utf8Path(path);
  const std::string folder =
      target.has_parent_path() ? base::Utf8String(target.parent_path()) : ".";
  if (!platform::IsFolder(folder)) throw EngineError(kErrInvalidPath, folder);

  std::string temporary;
  Raise(platform::CreateUniqueBeside(path, temporary), path);
  try {
    SqliteDatabase created = SqliteDatabase::OpenForWriting(temporary);
    created.Execute("BEGIN;" + ProductSchemaSql() + "COMMIT;");
    created.Close();
    Raise(platform::MoveIntoPlace(temporary, path), path);
  } catch (...) {
    RemoveTemporary(temporary);
    throw;
  }
}

}  // namespace product_db
