/*
 * Builds the errors shown to users. EngineError fills a kind's "%s" with a detail cut to at most
 * 200 characters, and ErrorFromSqlite maps SQLite result codes to those kinds, passing the file's
 * path or SQLite's own message as the detail.
 */
#include "product_db/engine_errors.h"

#include <sqlite3.h>

#include "text/text_fold.h"

namespace product_db {

namespace {
constexpr std::size_t kMaxDetailCharacters = 200;

// Counts UTF-8 characters rather than bytes, so the cut falls between sequences. A 250-character
// detail keeps its first 200 characters and gains "...". A detail of exactly 200 characters is
// kept whole, with nothing added.
std::string Shortened(std::string_view detail) {
  std::size_t bytes = 0;
  std::size_t characters = 0;
  while (bytes < detail.size() && characters < kMaxDetailCharacters) {
    bytes += text::DecodeUtf8(detail, bytes).length;
    ++characters;
  }
  std::string shown(detail.substr(0, bytes));
  if (bytes < detail.size()) shown += "...";
  return shown;
}
}  // namespace

base::RuntimeError EngineError(const EngineErrorKind& kind, std::string_view detail) {
  std::string description = kind.description;
  // Only the first "%s" is replaced. A kind without one keeps its text, and any detail given is
  // dropped.
  const std::size_t at = description.find("%s");
  if (at != std::string::npos) description.replace(at, 2, Shortened(detail));
  return base::RuntimeError(kind.number, description);
}

base::RuntimeError ErrorFromSqlite(int sqlite_code, const std::string& path,
                                   std::string_view sqlite_message) {
  // A rollback journal left by a writer that stopped: a reader may not undo it.
  if (sqlite_code == SQLITE_READONLY_ROLLBACK) return EngineError(kErrUnfinishedChange, path);
  // Extended result codes carry their primary code in the low byte, so each family is mapped once.
  switch (sqlite_code & 0xFF) {
    case SQLITE_NOTADB:
      return EngineError(kErrUnrecognizedFormat, path);
    case SQLITE_CORRUPT:
    case SQLITE_FORMAT:
    case SQLITE_RANGE:
      return EngineError(kErrCorrupt, path);
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return EngineError(kErrFileInUse, path);
    case SQLITE_PERM:
    case SQLITE_AUTH:
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
      return EngineError(kErrNoPermission, path);
    case SQLITE_FULL:
      return EngineError(kErrDiskFull);
    case SQLITE_IOERR:
      return EngineError(kErrDiskIo);
    case SQLITE_TOOBIG:
      return EngineError(kErrValueTooLarge, path);
    case SQLITE_NOMEM:
      return EngineError(kErrOutOfMemory);
    default:
      // No kind fits, so SQLite's own message becomes the detail instead of the path.
      return EngineError(kErrEngineFailure, sqlite_message);
  }
}

}  // namespace product_db
