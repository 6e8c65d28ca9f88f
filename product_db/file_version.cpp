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
// File times come from a clock that ticks every few milliseconds: a file
// changed less than this long ago could change again without its change time
// moving, so it is read only once it is this old.
constexpr auto kSettleTime = std::chrono::milliseconds(20);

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
  if (got == sizeof header) {
    v.change_counter = BigEndian32(header + 24);
    v.version_valid_for = BigEndian32(header + 92);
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
  const auto deadline = std::chrono::steady_clock::now() + kWriterWait;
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
    if (age < kSettleTime && age > -kSettleTime) {
      // A file that never settles is one another program keeps changing.
      if (std::chrono::steady_clock::now() >= deadline + kSettleTime)
        throw EngineError(kErrListChanging, path);
      std::this_thread::sleep_for(kSettleTime - age);
      continue;
    }
    return look.version;
  }
}

}  // namespace product_db
