#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Which price list stands at a path, told without changing anything there.
//
// The window reads the file through connections that take no lock and never
// look beside the file (SQLite's immutable mode), so that reading can create,
// change or remove nothing in the folder. What SQLite's locks and logs would
// otherwise guard, this does instead: every read is bracketed by two looks at
// the file, and a read whose file changed in between is thrown away.
namespace product_db {

struct FileVersion {
  std::uint64_t device = 0;
  std::uint64_t file_id = 0;
  std::int64_t size = 0;
  std::int64_t modified_ns = 0;
  // The file's change time: no program can set it back, so a file copied
  // over in place (even one keeping its size, header and modification time)
  // shows as a new version.
  std::int64_t changed_ns = 0;
  // SQLite's own counters from the file's header: bumped by every commit.
  std::uint32_t change_counter = 0;
  std::uint32_t version_valid_for = 0;

  bool operator==(const FileVersion& other) const;
};

// The file at `path` as it stands now; nullopt when nothing readable is there.
// Cheap: one open, one stat and one read of the header.
std::optional<FileVersion> CurrentFileVersion(const std::string& path);

// The version to read: the file as it stands once no other program is in the
// middle of writing it, and old enough that a later change cannot share its
// change time. Raises the engine's errors:
//   3024  nothing at the path, for a second (a list being replaced by a sync
//         engine, which deletes it before it renames the new one into
//         place, is waited for);
//   3051  not a regular file, not readable, or holding changes that are not
//         in the file itself (a rollback journal left by a program that
//         stopped, or a write-ahead log that has not been written back);
//   3045  another program kept writing or changing it for longer than a
//         search waits;
//   3043  the file could not be read (disk or network).
FileVersion SettledFileVersion(const std::string& path);

// Whether something comes to be at `path`, where nothing is now, within the
// second a search waits for a list being replaced.
bool ComesBack(const std::string& path);

}  // namespace product_db
