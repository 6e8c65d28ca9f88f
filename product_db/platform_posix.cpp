/*
 * POSIX side of the platform layer: files are opened read-only and read with pread, fstat and
 * F_GETLK probes, their open errors sorted into OpenFailure, and stat results put into FileStat
 * through Fill. New files are made beside a path with mkstemp and put in place with link, or a
 * rename that never replaces anything, errors sorted by FromErrno. Writers get a SQLite VFS copied
 * from the unix one that keeps absolute paths as given. Readers use SQLite's default VFS,
 * ReleaseOpenFiles does nothing, and MemoryLeftForPrograms reports no limit.
 */
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>

#include "product_db/platform_file.h"

namespace product_db::platform {

namespace {

// The nice value LowerThisThreadsPriority sets on the calling thread.
constexpr int kNiceness = 10;

// Seconds and nanoseconds in one count: tv_sec 2 and tv_nsec 5 give 2'000'000'005.
std::int64_t Nanoseconds(const timespec& t) {
  return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// Errors not listed here come back as kIo.
CreateFailure FromErrno(int error) {
  switch (error) {
    case EEXIST:
      return CreateFailure::kExists;
    case EACCES:
    case EPERM:
    case EROFS:
      return CreateFailure::kNoWritePermission;
    case ENOSPC:
    case EDQUOT:
      return CreateFailure::kDiskFull;
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
      return CreateFailure::kInvalidPath;
    default:
      return CreateFailure::kIo;
  }
}

// SQLite's own unix VFS but for one thing: a file is opened by the path it
// is given, the links in it not resolved. A writer names its file through a
// folder it holds open ("/proc/self/fd/7/Products.mdb"): resolving that link
// would name the folder by its path again, which another user of a shared
// folder may have moved and replaced in the meantime.
int PathAsGiven(sqlite3_vfs* vfs, const char* path, int out_size, char* out) {
  // A relative path is made absolute by the unix VFS's own xFullPathname.
  if (path[0] != '/') return sqlite3_vfs_find("unix")->xFullPathname(vfs, path, out_size, out);
  // The path and its closing NUL must fit in `out`: a path of out_size characters or more cannot
  // be opened.
  if (static_cast<int>(std::strlen(path)) >= out_size) return SQLITE_CANTOPEN;
  sqlite3_snprintf(out_size, out, "%s", path);
  return SQLITE_OK;
}

}  // namespace

ReadOnlyFile::ReadOnlyFile(const std::string& path) : path_(path) {
  // O_NONBLOCK keeps the open from waiting for a pipe's writer, and O_NOCTTY keeps a terminal from
  // becoming the process's controlling one.
  handle_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (handle_ >= 0) return;
  switch (errno) {
    case ENOENT:
    case ENOTDIR:
      failure_ = OpenFailure::kMissing;
      break;
    case EACCES:
    case EPERM:
    // A folder or a loop of links is reported as no permission.
    case EISDIR:
    case ELOOP:
      failure_ = OpenFailure::kNoPermission;
      break;
    default:
      failure_ = OpenFailure::kIo;
  }
}

ReadOnlyFile::~ReadOnlyFile() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

namespace {

void Fill(const struct stat& s, FileStat& stat) {
  stat.device = s.st_dev;
  stat.file_id = s.st_ino;
  stat.size = s.st_size;
  stat.modified_ns = Nanoseconds(s.st_mtim);
  stat.changed_ns = Nanoseconds(s.st_ctim);
  stat.regular = S_ISREG(s.st_mode);
}

}  // namespace

bool ReadOnlyFile::Stat(FileStat& stat) const {
  struct stat s {};
  // After a failed open handle_ is -1, so fstat fails and Stat returns false.
  if (::fstat(static_cast<int>(handle_), &s) != 0) return false;
  Fill(s, stat);
  return true;
}

bool PathStat(const std::string& path, FileStat& stat) {
  struct stat s {};
  if (::stat(path.c_str(), &s) != 0) return false;
  Fill(s, stat);
  return true;
}

long long ReadOnlyFile::ReadAt(void* buffer, std::size_t size, std::int64_t offset) const {
  // pread leaves the file offset alone, so calls on one handle do not move each other's position.
  return ::pread(static_cast<int>(handle_), buffer, size, offset);
}

bool ReadOnlyFile::OthersWriteLock(std::int64_t start, std::int64_t length) const {
  // Only asks (F_GETLK): takes nothing.
  struct flock probe {};
  probe.l_type = F_RDLCK;
  probe.l_whence = SEEK_SET;
  probe.l_start = start;
  probe.l_len = length;
  if (::fcntl(static_cast<int>(handle_), F_GETLK, &probe) != 0) return false;  // no locks here
  // F_GETLK leaves l_type as F_UNLCK when no other process holds a conflicting lock. Only a write
  // lock conflicts with the read lock probed here.
  return probe.l_type != F_UNLCK;
}

std::int64_t RegularFileSize(const std::string& path) {
  struct stat s {};
  if (::stat(path.c_str(), &s) != 0 || !S_ISREG(s.st_mode)) return 0;
  return s.st_size;
}

std::int64_t NowNs() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return Nanoseconds(now);
}

std::string LocalDate(std::int64_t ns) {
  const time_t seconds = static_cast<time_t>(ns / 1'000'000'000);
  tm local{};
  ::localtime_r(&seconds, &local);
  char date[16];
  // Sixteen bytes hold "YYYY-MM-DD" and its NUL for four-digit years.
  std::strftime(date, sizeof date, "%Y-%m-%d", &local);
  return date;
}

void LowerThisThreadsPriority() {
  ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), kNiceness);
}

bool AnythingAt(const std::string& path) {
  struct stat s {};
  // lstat does not follow the last link, so a dangling link still counts.
  return ::lstat(path.c_str(), &s) == 0;
}

bool IsFolder(const std::string& path) {
  struct stat s {};
  return ::stat(path.c_str(), &s) == 0 && S_ISDIR(s.st_mode);
}

std::optional<std::string> MissingLinkTarget(const std::string& path) {
  struct stat s {};
  if (::lstat(path.c_str(), &s) != 0 || !S_ISLNK(s.st_mode)) return std::nullopt;
  // The target exists, or stat failed for a reason other than its absence: not a missing link.
  if (::stat(path.c_str(), &s) == 0 || errno != ENOENT) return std::nullopt;
  std::string target(4096, '\0');
  const ssize_t size = ::readlink(path.c_str(), target.data(), target.size());
  // A result filling the whole buffer may be cut short, so it is refused.
  if (size <= 0 || static_cast<std::size_t>(size) >= target.size()) return std::nullopt;
  target.resize(static_cast<std::size_t>(size));
  if (target.front() == '/') return target;
  const std::size_t slash = path.rfind('/');
  // Link "pkg/Products.mdb" to "../shop/Products.mdb" gives "pkg/../shop/Products.mdb".
  return slash == std::string::npos ? target : path.substr(0, slash + 1) + target;
}

CreateFailure CreateUniqueBeside(const std::string& path, std::string& created) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // "data/Products.mdb" gives "data/.Products.mdb.new-XXXXXX". mkstemp replaces the X's and
  // creates the file only if no other has that name.
  std::string temporary = folder + "." + name + ".new-XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return FromErrno(errno);
  // The umask can only be read by setting it, so it is put back at once. With umask 022 the file
  // becomes 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  ::close(fd);
  created = temporary;
  return CreateFailure::kNone;
}

CreateFailure MoveIntoPlace(const std::string& from, const std::string& to) {
  // link fails with EEXIST when something is at `to`, so nothing is replaced. Removing `from` then
  // leaves the file under its new name only.
  if (::link(from.c_str(), to.c_str()) == 0) {
    std::remove(from.c_str());
    return CreateFailure::kNone;
  }
  const int link_error = errno;
  // Only errors meaning the file system has no hard links fall through to the rename.
  if (link_error != EPERM && link_error != ENOTSUP && link_error != EOPNOTSUPP) {
    return FromErrno(link_error);
  }
  // A file system without hard links: rename, refusing to replace anything.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
    return FromErrno(errno);
  }
  return CreateFailure::kNone;
}

void RemoveFile(const std::string& path) { std::remove(path.c_str()); }

const char* ReaderVfs() { return nullptr; }

// A file held open never stops another being put in its place here.
void ReleaseOpenFiles() {}

const char* WriterVfs() {
  // Static because SQLite keeps the pointer it is given. call_once registers it once, whichever
  // thread asks first, without making it the default.
  static sqlite3_vfs vfs;
  static std::once_flag registered;
  std::call_once(registered, [] {
    vfs = *sqlite3_vfs_find("unix");
    vfs.zName = "corvanta-path-as-given";
    vfs.pNext = nullptr;
    vfs.xFullPathname = PathAsGiven;
    sqlite3_vfs_register(&vfs, 0);
  });
  return vfs.zName;
}

// A reservation costs nothing until it is written: Linux never refuses one.
std::optional<std::uint64_t> MemoryLeftForPrograms() { return std::nullopt; }

}  // namespace product_db::platform
