#pragma once

#include <sys/stat.h>

#include <string>

namespace price_list {

// What a source file was when its reading began; nullopt-like `regular`
// false for a pipe or a terminal, which cannot change under a reader.
struct SourceFileState {
  bool regular = false;
  struct stat info {};
};

SourceFileState SourceFileNow(const std::string& path);

// Raises SourceError when the regular file at `path` is no longer the one
// `before` saw, unchanged: another file, another size, another modification
// or change time. A file written less than two seconds ago may be one a
// writer is between two bursts of: the check waits until it is that old and
// looks again, so a file still being written is refused, not imported in
// part.
void CheckUnchangedSince(const std::string& path, const SourceFileState& before);

// Raises the SourceError for a source that changed while it was read.
[[noreturn]] void SourceChanged();

}  // namespace price_list
