#pragma once

#include <cstddef>
#include <string>

#include "product_db/platform_file.h"

namespace price_list {

// What a source file was when its reading began; `regular` false for a pipe
// or a terminal, which cannot change under a reader.
using SourceFileState = product_db::platform::FileStat;

SourceFileState SourceFileNow(const std::string& path);

// Whether `now` is the file `before` saw, unchanged (the same file, size,
// modification and change times); a pipe is never unchanged.
bool Unchanged(const SourceFileState& before, const SourceFileState& now);

// Raises SourceError when the regular file at `path` is no longer the one
// `before` saw, unchanged: another file, another size, another modification
// or change time. A file written less than two seconds ago may be one a
// writer is between two bursts of: the check waits until it is that old and
// looks again, so a file still being written is refused, not imported in
// part.
void CheckUnchangedSince(const std::string& path, const SourceFileState& before);

// Raises the SourceError for a source that changed while it was read.
[[noreturn]] void SourceChanged();

// Bounds no price list comes near: reading stops there, and says so,
// instead of filling memory with /dev/zero or a file that is no price list.
struct SourceLimits {
  std::size_t max_bytes;
  std::size_t max_line_bytes = 0;  // 0: lines are not looked at (a binary file)
};

// The whole source at `path` ("-" for standard input), read once (a pipe
// cannot be read twice), within `limits`. A regular file that changes while
// it is read, or within the settle time after (CheckUnchangedSince), is
// refused.
std::string ReadSource(const std::string& path, const SourceLimits& limits);

}  // namespace price_list
