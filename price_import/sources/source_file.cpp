#include "price_import/sources/source_file.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include "price_import/sources/open_stream.h"
#include "price_import/sources/source_error.h"

namespace price_list {

namespace {

using product_db::platform::FileStat;
using product_db::platform::ReadOnlyFile;

// A file is taken to be written once it has been still this long: programs
// that write a file in bursts (an export, a copy from a slow share) pause
// between them for up to a second or so.
constexpr auto kSettle = std::chrono::seconds(2);

bool Same(const FileStat& a, const FileStat& b) {
  return a.device == b.device && a.file_id == b.file_id && a.size == b.size &&
         a.modified_ns == b.modified_ns && a.changed_ns == b.changed_ns;
}

// How long ago the file's content was last written (every write moves its
// modification time to the moment of the write).
std::chrono::nanoseconds Age(const FileStat& info) {
  return std::chrono::nanoseconds(product_db::platform::NowNs() - info.modified_ns);
}

}  // namespace

void SourceChanged() {
  throw SourceError(
      "the file changed while it was being read, or a moment before: it is still being written. "
      "Import it again once the program writing it has finished");
}

bool Unchanged(const SourceFileState& before, const SourceFileState& now) {
  return before.regular && now.regular && Same(before, now);
}

SourceFileState SourceFileNow(const std::string& path) {
  SourceFileState state;
  if (path == "-" || !product_db::platform::PathStat(path, state)) state.regular = false;
  return state;
}

void CheckUnchangedSince(const std::string& path, const SourceFileState& before) {
  if (!before.regular) return;
  SourceFileState now = SourceFileNow(path);
  if (!now.regular || !Same(before, now)) SourceChanged();
  const std::chrono::nanoseconds age = Age(now);
  if (age >= kSettle) return;
  std::this_thread::sleep_for(kSettle - age);
  now = SourceFileNow(path);
  if (!now.regular || !Same(before, now)) SourceChanged();
}

namespace {

std::string Size(std::size_t bytes) {
  return bytes >= (std::size_t{1} << 30U) ? std::to_string(bytes >> 30U) + " GB"
                                          : std::to_string(bytes >> 20U) + " MB";
}

// The bytes of a source as they come, a piece at a time: a regular file
// read at its offsets, anything else (a pipe, standard input) as a stream.
class SourceBytes {
 public:
  explicit SourceBytes(const std::string& path) {
    // Only a regular file is opened before it is read: a pipe opened and
    // closed again would lose what its writer wrote meanwhile.
    if (path != "-" && SourceFileNow(path).regular) {
      file_ = std::make_unique<ReadOnlyFile>(path);
      if (file_->Failure() != product_db::platform::OpenFailure::kNone) {
        throw SourceError("cannot open the file");
      }
      regular_ = file_->Stat(before_) && before_.regular;
      if (regular_) return;
      file_.reset();
    }
    stream_ = OpenStream(path);
    if (stream_ == nullptr) throw SourceError("cannot open the file");
    owned_ = stream_ != stdin;
  }
  ~SourceBytes() {
    if (owned_) std::fclose(stream_);
  }
  SourceBytes(const SourceBytes&) = delete;
  SourceBytes& operator=(const SourceBytes&) = delete;

  // The size a regular file had when opened (what it will hold, unless it
  // changes meanwhile, which CheckWhole refuses); 0 for a stream.
  std::size_t ExpectedSize() const { return regular_ ? static_cast<std::size_t>(before_.size) : 0; }

  // The count read into `buffer`, 0 at the end; raises on a failed read.
  std::size_t Read(char* buffer, std::size_t size) {
    if (regular_) {
      const long long got = file_->ReadAt(buffer, size, offset_);
      if (got < 0) throw SourceError("cannot read the file");
      offset_ += got;
      return static_cast<std::size_t>(got);
    }
    const std::size_t got = std::fread(buffer, 1, size, stream_);
    if (got == 0 && std::ferror(stream_) != 0) throw SourceError("cannot read the file");
    return got;
  }

  // For a regular file: raises when it is no longer the file it was when
  // opened, unchanged, or holds more than was read.
  void CheckWhole(const std::string& path) const {
    if (!regular_) return;
    FileStat after;
    if (!file_->Stat(after) || !Same(before_, after) || after.size != offset_) SourceChanged();
    CheckUnchangedSince(path, before_);
  }

 private:
  std::unique_ptr<ReadOnlyFile> file_;
  FileStat before_;
  bool regular_ = false;
  std::int64_t offset_ = 0;
  std::FILE* stream_ = nullptr;
  bool owned_ = false;
};

}  // namespace

std::string ReadSource(const std::string& path, const SourceLimits& limits) {
  SourceBytes source(path);
  std::string bytes;
  // Room for the whole file at once: grown as it is read, a large file would
  // for a moment be in memory twice over.
  bytes.reserve(std::min(source.ExpectedSize(), limits.max_bytes) + 1);
  std::size_t line = 1;
  std::size_t line_start = 0;
  char buffer[1 << 16];
  while (const std::size_t got = source.Read(buffer, sizeof buffer)) {
    const std::size_t from = bytes.size();
    bytes.append(buffer, got);
    if (bytes.size() > limits.max_bytes) {
      throw SourceError("larger than " + Size(limits.max_bytes) + ": not a price list");
    }
    if (limits.max_line_bytes == 0) continue;
    for (std::size_t i = from; i < bytes.size(); ++i) {
      if (bytes[i] != '\n') continue;
      ++line;
      line_start = i + 1;
    }
    if (bytes.size() - line_start > limits.max_line_bytes) {
      throw SourceError("line " + std::to_string(line) + " is longer than " +
                        Size(limits.max_line_bytes) + ": not a price list's line");
    }
  }
  source.CheckWhole(path);
  return bytes;
}

}  // namespace price_list
