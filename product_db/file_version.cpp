#include "product_db/file_version.h"

#include <chrono>
#include <thread>

#include "product_db/engine_errors.h"
#include "product_db/platform_file.h"

namespace product_db {

namespace {

// SQLite's lock bytes on the database file (its os_unix.c and os_win.c): a writer holds
// RESERVED while it prepares a change, PENDING and then EXCLUSIVE (the whole
// shared range) while it writes the file.
constexpr std::int64_t kPendingByte = 0x40000000;
constexpr std::int64_t kReservedByte = kPendingByte + 1;
constexpr std::int64_t kSharedFirst = kPendingByte + 2;
constexpr std::int64_t kSharedSize = 510;

// How long a search waits for another program to finish writing the file.
constexpr auto kWriterWait = std::chrono::milliseconds(250);
constexpr auto kWriterPoll = std::chrono::milliseconds(10);
// A file is read only once it has been still this long. Copy tools pause
// between writes (rsync --inplace --bwlimit, dd from a slow share, cp of a
// large file: measured from a few to several hundred milliseconds), and a
// file read in such a pause would be half the old list and half the new. (File
// times also come from a clock that ticks every few milliseconds: a file
// changed just now could change again without its change time moving.)
constexpr auto kSettleTime = std::chrono::seconds(1);
// How long a search waits for a file that keeps changing to be still, before
// it says the list is being changed.
constexpr auto kChangingWait = std::chrono::seconds(3);
// How long a search waits for a list that is not there to come back: sync
// engines (Syncthing among them) delete the old file, then rename the new
// one into place, so a search may land in between.
constexpr auto kMissingWait = std::chrono::seconds(1);

std::uint32_t BigEndian32(const unsigned char* p) {
  return (std::uint32_t{p[0]} << 24U) | (std::uint32_t{p[1]} << 16U) | (std::uint32_t{p[2]} << 8U) |
         std::uint32_t{p[3]};
}

struct Look {
  FileVersion version;
  bool writing = false;   // another program holds PENDING or EXCLUSIVE
  bool reserved = false;  // another program is preparing a change
  // Shorter than its header says it is (or empty): a copy that truncated the
  // file and has not written all of it yet, or a file cut short.
  bool short_of_its_size = false;
};

enum class LookFailure { kNone, kMissing, kNotRegular, kNoPermission, kIo };

LookFailure LookAt(const std::string& path, Look& look) {
  const platform::ReadOnlyFile file(path);
  switch (file.Failure()) {
    case platform::OpenFailure::kNone:
      break;
    case platform::OpenFailure::kMissing:
      return LookFailure::kMissing;
    case platform::OpenFailure::kNoPermission:
      return LookFailure::kNoPermission;
    case platform::OpenFailure::kIo:
      return LookFailure::kIo;
  }
  platform::FileStat s;
  if (!file.Stat(s)) return LookFailure::kIo;
  if (!s.regular) return LookFailure::kNotRegular;
  unsigned char header[100] = {};
  const long long got = file.ReadAt(header, sizeof header, 0);
  if (got < 0) return LookFailure::kIo;
  FileVersion& v = look.version;
  v.device = s.device;
  v.file_id = s.file_id;
  v.size = s.size;
  v.modified_ns = s.modified_ns;
  v.changed_ns = s.changed_ns;
  look.short_of_its_size = s.size == 0;
  if (got == sizeof header) {
    v.change_counter = BigEndian32(header + 24);
    v.version_valid_for = BigEndian32(header + 92);
    // The page size (1 for 65536) and, when valid for this version, the
    // number of pages.
    const std::uint32_t page_size = (header[16] << 8U | header[17]) == 1
                                        ? 65536U
                                        : static_cast<std::uint32_t>(header[16] << 8U | header[17]);
    const std::uint32_t pages = BigEndian32(header + 28);
    if (v.version_valid_for == v.change_counter && pages > 0 &&
        static_cast<std::uint64_t>(pages) * page_size > static_cast<std::uint64_t>(s.size)) {
      look.short_of_its_size = true;
    }
  }
  // One look over all of SQLite's lock bytes, and a closer one only when
  // another program holds any of them (each look is a call into the system).
  if (file.OthersWriteLock(kPendingByte, kSharedFirst + kSharedSize - kPendingByte)) {
    look.writing =
        file.OthersWriteLock(kPendingByte, 1) || file.OthersWriteLock(kSharedFirst, kSharedSize);
    look.reserved = file.OthersWriteLock(kReservedByte, 1);
  }
  return LookFailure::kNone;
}

// A rollback journal whose writer is gone (SQLite's "hot journal"): the file
// may hold half of a change, and only a writer may undo it.
bool HotJournal(const std::string& path, const Look& look) {
  if (look.reserved || look.writing || look.version.size == 0) return false;
  const std::string journal = path + "-journal";
  if (platform::RegularFileSize(journal) == 0) return false;
  const platform::ReadOnlyFile file(journal);
  char first = 0;
  return file.Failure() == platform::OpenFailure::kNone && file.ReadAt(&first, 1, 0) == 1 &&
         first != 0;
}

std::chrono::nanoseconds Age(std::int64_t when_ns) {
  return std::chrono::nanoseconds(platform::NowNs() - when_ns);
}

}  // namespace

bool ComesBack(const std::string& path) {
  const auto deadline = std::chrono::steady_clock::now() + kMissingWait;
  while (std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(kWriterPoll);
    Look look;
    if (LookAt(path, look) != LookFailure::kMissing) return true;
  }
  return false;
}

bool FileVersion::operator==(const FileVersion& other) const {
  return device == other.device && file_id == other.file_id && size == other.size &&
         modified_ns == other.modified_ns && changed_ns == other.changed_ns &&
         change_counter == other.change_counter && version_valid_for == other.version_valid_for;
}

std::optional<FileVersion> CurrentFileVersion(const std::string& path) {
  Look look;
  if (LookAt(path, look) != LookFailure::kNone) return std::nullopt;
  return look.version;
}

FileVersion SettledFileVersion(const std::string& path) {
  const auto started = std::chrono::steady_clock::now();
  const auto deadline = started + kWriterWait;
  while (true) {
    Look look;
    switch (LookAt(path, look)) {
      case LookFailure::kNone:
        break;
      case LookFailure::kMissing:
        if (std::chrono::steady_clock::now() >= started + kMissingWait) {
          throw EngineError(kErrFileNotFound, path);
        }
        std::this_thread::sleep_for(kWriterPoll);
        continue;
      case LookFailure::kNotRegular:
      case LookFailure::kNoPermission:
        throw EngineError(kErrNoPermission, path);
      case LookFailure::kIo:
        throw EngineError(kErrDiskIo);
    }
    if (platform::RegularFileSize(path + "-wal") > 0) throw EngineError(kErrUnwrittenLog, path);
    if (HotJournal(path, look)) throw EngineError(kErrUnfinishedChange, path);
    if (look.writing) {
      if (std::chrono::steady_clock::now() >= deadline) throw EngineError(kErrFileInUse, path);
      std::this_thread::sleep_for(kWriterPoll);
      continue;
    }
    const std::chrono::nanoseconds age = Age(look.version.changed_ns);
    // A file still short of its size is still being written, however long
    // the writer pauses, unless it has stayed so for a while (cut short).
    const auto still = look.short_of_its_size && age < kChangingWait && age > -kChangingWait
                           ? kChangingWait
                           : kSettleTime;
    if (age < still && age > -still) {
      // A file that never settles is one another program keeps changing.
      const auto wait = std::min<std::chrono::nanoseconds>(still - age, kSettleTime);
      if (std::chrono::steady_clock::now() + wait > started + kChangingWait + kSettleTime) {
        throw EngineError(kErrListChanging, path);
      }
      std::this_thread::sleep_for(wait);
      continue;
    }
    return look.version;
  }
}

}  // namespace product_db
