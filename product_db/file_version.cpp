#include "product_db/file_version.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "product_db/engine_errors.h"

namespace product_db {

namespace {

// SQLite's lock bytes on the database file (its os_unix.c): a writer holds
// RESERVED while it prepares a change, PENDING and then EXCLUSIVE (the whole
// shared range) while it writes the file.
constexpr off_t kPendingByte = 0x40000000;
constexpr off_t kReservedByte = kPendingByte + 1;
constexpr off_t kSharedFirst = kPendingByte + 2;
constexpr off_t kSharedSize = 510;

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

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int Get() const { return fd_; }

 private:
  int fd_;
};

bool SameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

std::uint32_t BigEndian32(const unsigned char* p) {
  return (std::uint32_t{p[0]} << 24U) | (std::uint32_t{p[1]} << 16U) | (std::uint32_t{p[2]} << 8U) |
         std::uint32_t{p[3]};
}

// Whether another process holds a lock that a lock of `type` over the bytes
// would conflict with. Only asks (F_GETLK): takes nothing.
bool OthersLock(int fd, short type, off_t start, off_t length) {
  struct flock probe {};
  probe.l_type = type;
  probe.l_whence = SEEK_SET;
  probe.l_start = start;
  probe.l_len = length;
  if (::fcntl(fd, F_GETLK, &probe) != 0) return false;  // no locks on this file system
  return probe.l_type != F_UNLCK;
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
  const Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.Get() < 0) {
    switch (errno) {
      case ENOENT:
      case ENOTDIR:
        return LookFailure::kMissing;
      case EACCES:
      case EPERM:
      case EISDIR:
      case ELOOP:
        return LookFailure::kNoPermission;
      default:
        return LookFailure::kIo;
    }
  }
  struct stat s {};
  if (::fstat(fd.Get(), &s) != 0) return LookFailure::kIo;
  if (!S_ISREG(s.st_mode)) return LookFailure::kNotRegular;
  unsigned char header[100] = {};
  const ssize_t got = ::pread(fd.Get(), header, sizeof header, 0);
  if (got < 0) return LookFailure::kIo;
  FileVersion& v = look.version;
  v.device = s.st_dev;
  v.inode = s.st_ino;
  v.size = s.st_size;
  v.modified = s.st_mtim;
  v.changed = s.st_ctim;
  look.short_of_its_size = s.st_size == 0;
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
        static_cast<std::uint64_t>(pages) * page_size > static_cast<std::uint64_t>(s.st_size)) {
      look.short_of_its_size = true;
    }
  }
  look.writing = OthersLock(fd.Get(), F_RDLCK, kPendingByte, 1) ||
                 OthersLock(fd.Get(), F_RDLCK, kSharedFirst, kSharedSize);
  look.reserved = OthersLock(fd.Get(), F_RDLCK, kReservedByte, 1);
  return LookFailure::kNone;
}

// A log beside the file that holds something: its size, 0 when there is none.
off_t LogSize(const std::string& path) {
  struct stat s {};
  if (::stat(path.c_str(), &s) != 0 || !S_ISREG(s.st_mode)) return 0;
  return s.st_size;
}

// A rollback journal whose writer is gone (SQLite's "hot journal"): the file
// may hold half of a change, and only a writer may undo it.
bool HotJournal(const std::string& path, const Look& look) {
  if (look.reserved || look.writing || look.version.size == 0) return false;
  const std::string journal = path + "-journal";
  if (LogSize(journal) == 0) return false;
  const Fd fd(::open(journal.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  char first = 0;
  return fd.Get() >= 0 && ::pread(fd.Get(), &first, 1, 0) == 1 && first != 0;
}

std::chrono::nanoseconds Age(const timespec& when) {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return std::chrono::seconds(now.tv_sec - when.tv_sec) +
         std::chrono::nanoseconds(now.tv_nsec - when.tv_nsec);
}

}  // namespace

bool FileVersion::operator==(const FileVersion& other) const {
  return device == other.device && inode == other.inode && size == other.size &&
         SameTime(modified, other.modified) && SameTime(changed, other.changed) &&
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
        throw EngineError(kErrFileNotFound, path);
      case LookFailure::kNotRegular:
      case LookFailure::kNoPermission:
        throw EngineError(kErrNoPermission, path);
      case LookFailure::kIo:
        throw EngineError(kErrDiskIo);
    }
    if (LogSize(path + "-wal") > 0) throw EngineError(kErrUnwrittenLog, path);
    if (HotJournal(path, look)) throw EngineError(kErrUnfinishedChange, path);
    if (look.writing) {
      if (std::chrono::steady_clock::now() >= deadline) throw EngineError(kErrFileInUse, path);
      std::this_thread::sleep_for(kWriterPoll);
      continue;
    }
    const std::chrono::nanoseconds age = Age(look.version.changed);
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
