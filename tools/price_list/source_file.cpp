/*
 * Reads a source file whole into memory within size and line-length limits, and refuses one that
 * is still being written. ReadSource reads a path, or standard input for "-", and compares the
 * descriptor's stat from before and after the read. Any difference, or a byte count that does not
 * match the final size, ends in SourceChanged. For a regular file, CheckUnchangedSince then waits
 * until the file has been still for kSettle and compares once more. Non-regular sources such as
 * pipes skip these checks.
 */
#include "tools/price_list/source_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <thread>

#include "tools/price_list/source_error.h"

namespace price_list {

namespace {

// A file is taken to be written once it has been still this long: programs
// that write a file in bursts (an export, a copy from a slow share) pause
// between them for up to a second or so.
constexpr auto kSettle = std::chrono::seconds(2);

// The device and inode must match, and so must the size and both timestamps to the nanosecond; a
// change of ctime alone, such as a rename or chmod, also counts as a change.
bool Same(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
         a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// How long ago the file's content was last written (every write moves its
// modification time to the moment of the write).
std::chrono::nanoseconds Age(const struct stat& info) {
  // An mtime in the future gives a negative age, so the caller sleeps for longer than kSettle.
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const timespec& written = info.st_mtim;
  return std::chrono::seconds(now.tv_sec - written.tv_sec) +
         std::chrono::nanoseconds(now.tv_nsec - written.tv_nsec);
}

}  // namespace

void SourceChanged() {
  throw SourceError(
      "the file changed while it was being read, or a moment before: it is still being written. "
      "Import it again once the program writing it has finished");
}

SourceFileState SourceFileNow(const std::string& path) {
  SourceFileState state;
  state.regular = ::stat(path.c_str(), &state.info) == 0 && S_ISREG(state.info.st_mode);
  return state;
}

void CheckUnchangedSince(const std::string& path, const SourceFileState& before) {
  // A source that was not a regular file has nothing to compare. The sleep covers only the rest of
  // the settle time: a file written 0.5 s ago waits 1.5 s, then is checked again.
  if (!before.regular) return;
  SourceFileState now = SourceFileNow(path);
  if (!now.regular || !Same(before.info, now.info)) SourceChanged();
  const std::chrono::nanoseconds age = Age(now.info);
  if (age >= kSettle) return;
  std::this_thread::sleep_for(kSettle - age);
  now = SourceFileNow(path);
  if (!now.regular || !Same(before.info, now.info)) SourceChanged();
}

namespace {

// A file descriptor that closes itself (standard input is left open).
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    // Descriptor 0 (stdin) and a failed open's negative value are both left alone.
    if (fd_ > STDIN_FILENO) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return fd_; }

 private:
  int fd_;
};

std::string Size(std::size_t bytes) {
  // Integer shifts truncate, so 1.5 GiB reads "1 GB" and 512 KiB reads "0 MB".
  return bytes >= (std::size_t{1} << 30U) ? std::to_string(bytes >> 30U) + " GB"
                                          : std::to_string(bytes >> 20U) + " MB";
}

}  // namespace

std::string ReadSource(const std::string& path, const SourceLimits& limits) {
  const Descriptor fd(path == "-" ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.Get() < 0) throw SourceError("cannot open the file");
  struct stat before {};
  const bool regular = ::fstat(fd.Get(), &before) == 0 && S_ISREG(before.st_mode);
  std::string bytes;
  std::size_t line = 1;
  std::size_t line_start = 0;
  char buffer[1 << 16];
  while (true) {
    const ssize_t got = ::read(fd.Get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw SourceError("cannot read the file");
    if (got == 0) break;
    const std::size_t from = bytes.size();
    bytes.append(buffer, static_cast<std::size_t>(got));
    if (bytes.size() > limits.max_bytes) {
      throw SourceError("larger than " + Size(limits.max_bytes) + ": not a price list");
    }
    if (limits.max_line_bytes == 0) continue;
    for (std::size_t i = from; i < bytes.size(); ++i) {
      if (bytes[i] != '\n') continue;
      ++line;
      line_start = i + 1;
    }
    // Only the unfinished last line is measured after each chunk, so an overlong line fails as
    // soon as it passes the limit, before its newline arrives.
    if (bytes.size() - line_start > limits.max_line_bytes) {
      throw SourceError("line " + std::to_string(line) + " is longer than " +
                        Size(limits.max_line_bytes) + ": not a price list's line");
    }
  }
  struct stat after {};
  // A read that came up short, or a file that grew after its first stat, shows up as a size
  // mismatch.
  if (regular && (::fstat(fd.Get(), &after) != 0 || !Same(before, after) ||
                  bytes.size() != static_cast<std::size_t>(after.st_size))) {
    SourceChanged();
  }
  // Standard input cannot be stat'ed again by path, so a redirected file gets only the descriptor
  // comparison.
  if (regular && path != "-") CheckUnchangedSince(path, {true, before});
  return bytes;
}

}  // namespace price_list
