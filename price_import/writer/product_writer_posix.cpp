#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "base/runtime_error.h"
#include "price_import/writer/product_writer.h"
#include "product_db/engine_errors.h"
#include "product_db/product_schema.h"

namespace price_list {

namespace {

using product_db::kErrDiskIo;
using product_db::kErrNoPermission;

[[noreturn]] void Fail(const product_db::EngineErrorKind& error, const std::string& message) {
  throw base::RuntimeError(error.number, message);
}

// This machine's name as it goes in a file name: letters, digits and dots.
std::string HostName() {
  char host[256] = {};
  if (::gethostname(host, sizeof host - 1) != 0 || host[0] == '\0') return "host";
  std::string name;
  for (const char* c = host; *c != '\0'; ++c) {
    const bool plain = std::isalnum(static_cast<unsigned char>(*c)) != 0 || *c == '.';
    name.push_back(plain ? *c : '_');
  }
  return name;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Removes our folder `name` (and the one file it may hold) from `folder_fd`,
// if what stands there is still the folder `what`.
void RemoveWorkFolder(int folder_fd, const std::string& name, const struct stat& what) {
  const int fd = ::openat(folder_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  struct stat now {};
  if (::fstat(fd, &now) == 0 && SameFile(now, what)) {
    if (DIR* dir = ::fdopendir(::dup(fd))) {
      while (const dirent* entry = ::readdir(dir)) {
        const std::string file = entry->d_name;
        if (file != "." && file != "..") ::unlinkat(fd, file.c_str(), 0);
      }
      ::closedir(dir);
    }
    ::unlinkat(folder_fd, name.c_str(), AT_REMOVEDIR);
  }
  ::close(fd);
}

// What an import killed outright left: its work folder, named after this
// machine and its process, which is gone. Another machine's (a shared
// folder), another user's, or a live process's is never touched.
void RemoveLeftovers(int folder_fd, const std::string& name) {
  const std::string prefix = WorkFolderPrefix(name);
  const int fd = ::dup(folder_fd);
  DIR* dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
  if (dir == nullptr) {
    if (fd >= 0) ::close(fd);
    return;
  }
  std::vector<std::string> leftovers;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string file = entry->d_name;
    if (!file.starts_with(prefix)) continue;
    const std::string rest = file.substr(prefix.size());  // PID-XXXXXX
    const std::size_t dash = rest.find('-');
    char* end = nullptr;
    const long pid = std::strtol(rest.c_str(), &end, 10);
    if (dash == std::string::npos || end != rest.c_str() + dash || pid <= 0) continue;
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    leftovers.push_back(file);
  }
  ::closedir(dir);
  for (const std::string& file : leftovers) {
    struct stat what {};
    if (::fstatat(folder_fd, file.c_str(), &what, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISDIR(what.st_mode) && what.st_uid == ::geteuid()) {
      RemoveWorkFolder(folder_fd, file, what);
    }
  }
}

// The file an import replaces: the target, or the file a link there points
// to (the link stays a link). Raises for what is not a regular file.
std::filesystem::path Resolved(const std::string& target) {
  std::error_code ec;
  std::filesystem::path path(target);
  const auto status = std::filesystem::symlink_status(path, ec);
  if (ec || status.type() == std::filesystem::file_type::not_found) return path;
  std::filesystem::path file = path;
  if (status.type() == std::filesystem::file_type::symlink) {
    file = std::filesystem::canonical(path, ec);
    if (ec) {
      Fail(product_db::kErrInvalidPath,
           "'" + target +
               "' is a link to nothing that can be replaced; give --into the price "
               "list's own path");
    }
  }
  struct stat info {};
  if (::stat(file.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    Fail(product_db::kErrInvalidPath,
         "'" + target +
             "' is not a regular file (a device, a pipe, a folder...): give --into "
             "the path of a price list");
  }
  return file;
}

}  // namespace

std::string WorkFolderPrefix(const std::string& name) {
  return "." + name + ".import-" + HostName() + "-";
}

ProductWriter::ProductWriter(const std::string& target) : target_(target) {
  const std::filesystem::path file = Resolved(target);
  name_ = file.filename().string();
  const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
  folder_fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder_fd_ < 0) {
    Fail(product_db::kErrInvalidPath, "Cannot open the folder '" + folder.string() + "'.");
  }
  RemoveLeftovers(folder_fd_, name_);
  // Our own folder, mode 0700, with a name nobody can guess, beside the
  // target (the final rename stays on one file system), held open.
  std::string made =
      (folder / (WorkFolderPrefix(name_) + std::to_string(::getpid()) + "-XXXXXX")).string();
  if (::mkdtemp(made.data()) == nullptr) {
    const int error = errno;
    ::close(folder_fd_);
    Fail(error == EACCES || error == EPERM || error == EROFS ? product_db::kErrNoWritePermission
                                                             : kErrDiskIo,
         "Cannot write in the folder '" + folder.string() + "'.");
  }
  work_name_ = std::filesystem::path(made).filename().string();
  work_fd_ =
      ::openat(folder_fd_, work_name_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (work_fd_ < 0 || ::fstat(work_fd_, &work_) != 0 || work_.st_uid != ::geteuid() ||
      (work_.st_mode & 0077) != 0) {
    // Something else stands at the name we just made: another user's doing.
    if (work_fd_ >= 0) ::close(work_fd_);
    ::close(folder_fd_);
    Fail(kErrNoPermission, "The folder of '" + target_ +
                               "' was changed by someone else during "
                               "the import; nothing was written. Import into a folder only its "
                               "owner can write.");
  }
  try {
    const int fd =
        ::openat(work_fd_, name_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) Fail(kErrDiskIo, "Cannot write the new price list beside '" + target_ + "'.");
    ::close(fd);
    // SQLite writes the file by its name in our folder as held open.
    StartDatabase("/proc/self/fd/" + std::to_string(work_fd_) + "/" + name_);
  } catch (...) {
    Discard();
    throw;
  }
}

void ProductWriter::Discard() {
  DropDatabase();
  if (work_fd_ >= 0) {
    RemoveWorkFolder(folder_fd_, work_name_, work_);
    ::close(work_fd_);
    work_fd_ = -1;
  }
  if (folder_fd_ >= 0) {
    ::close(folder_fd_);
    folder_fd_ = -1;
  }
}

ProductWriter::~ProductWriter() {
  if (!committed_) Discard();
}

void ProductWriter::Commit() {
  FinishDatabase();
  const int fd = ::openat(work_fd_, name_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  struct stat written {};
  if (fd < 0 || ::fstat(fd, &written) != 0 || !S_ISREG(written.st_mode)) {
    if (fd >= 0) ::close(fd);
    Fail(kErrDiskIo, "Cannot finish the new price list for '" + target_ + "'.");
  }
  // A list imported again keeps the old file's mode, and its owner and group
  // when root imports; a new one is readable by every user whatever the
  // umask: every counter's user must be able to open it. All through the
  // descriptor: no path another user could point elsewhere.
  struct stat old {};
  mode_t mode = 0644;
  const product_db::EngineErrorKind* failure = nullptr;
  std::string what;
  if (::fstatat(folder_fd_, name_.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISREG(old.st_mode)) {
    mode = old.st_mode & 07777;
    if (::geteuid() == 0 && ::fchown(fd, old.st_uid, old.st_gid) != 0) {
      failure = &kErrNoPermission;
      what = "Cannot give the new price list the owner of '" + target_ + "'.";
    }
  }
  if (failure == nullptr && ::fchmod(fd, mode) != 0) {
    failure = &kErrNoPermission;
    what = "Cannot give the new price list the permissions of '" + target_ + "'.";
  }
  if (failure == nullptr && ::fsync(fd) != 0) {
    failure = &kErrDiskIo;
    what = "Cannot write the new price list for '" + target_ + "' to the disk.";
  }
  if (failure == nullptr && ::renameat(work_fd_, name_.c_str(), folder_fd_, name_.c_str()) != 0) {
    failure = &kErrDiskIo;
    what = "Cannot put the new price list in place at '" + target_ + "'.";
  }
  // The rename must have moved the file written, and nothing else.
  struct stat placed {};
  if (failure == nullptr &&
      (::fstatat(folder_fd_, name_.c_str(), &placed, AT_SYMLINK_NOFOLLOW) != 0 ||
       !SameFile(placed, written))) {
    failure = &kErrDiskIo;
    what = "The new price list at '" + target_ +
           "' was changed by someone else as it was put in place. Import again, into a folder "
           "only its owner can write.";
  }
  ::close(fd);
  if (failure != nullptr) Fail(*failure, what);
  committed_ = true;
  ::fsync(folder_fd_);
  RemoveWorkFolder(folder_fd_, work_name_, work_);
  ::close(work_fd_);
  work_fd_ = -1;
  ::close(folder_fd_);
  folder_fd_ = -1;
}

}  // namespace price_list
