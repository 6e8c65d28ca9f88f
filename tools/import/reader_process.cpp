#include "tools/import/reader_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <new>

#include "tools/import/source_error.h"

namespace price_list {

namespace {

constexpr int kSilenceLimitMs = 30'000;  // no byte from the reader for this long: it hangs
constexpr int kWatchEveryMs = 100;
constexpr std::size_t kReadBytes = std::size_t{64} * 1024;
constexpr std::size_t kWriteBufferBytes = std::size_t{64} * 1024;  // frames sent in pieces of this

// The child's resident memory, read from /proc; 0 when it cannot be read.
std::uint64_t ResidentBytes(pid_t pid) {
  std::ifstream statm("/proc/" + std::to_string(pid) + "/statm");
  std::uint64_t total = 0;
  std::uint64_t resident = 0;
  statm >> total >> resident;
  return resident * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

void LimitChild(const ReaderLimits& limits) {
  const rlimit no_core{0, 0};
  ::setrlimit(RLIMIT_CORE, &no_core);
  const rlimit cpu{limits.cpu_seconds, limits.cpu_seconds};
  ::setrlimit(RLIMIT_CPU, &cpu);
#if !defined(__SANITIZE_ADDRESS__)
  // (AddressSanitizer reserves far more address space than this for itself.)
  const rlimit memory{limits.memory_bytes, limits.memory_bytes};
  ::setrlimit(RLIMIT_AS, &memory);
#endif
  // Ctrl+C reaches the whole process group: the import stops the reader
  // itself and says it was interrupted, not that the file is damaged.
  ::signal(SIGINT, SIG_IGN);
  ::signal(SIGTERM, SIG_IGN);
  ::signal(SIGHUP, SIG_IGN);
  // The libraries' warnings about a damaged file are not for the user.
  const int null = ::open("/dev/null", O_WRONLY);
  if (null >= 0) ::dup2(null, STDERR_FILENO);
}

}  // namespace

// Frames: 'N' a record count; 'S' a note; 'R' a record (its number, its cell
// count, each cell a state byte and a text); 'E' an error text; 'D' done.
void FrameWriter::U32(std::uint32_t v) {
  buffer_.append(reinterpret_cast<const char*>(&v), sizeof v);
}

void FrameWriter::Text(std::string_view t) {
  U32(static_cast<std::uint32_t>(t.size()));
  buffer_.append(t);
}

void FrameWriter::Flush() {
  std::size_t done = 0;
  while (done < buffer_.size()) {
    const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) _exit(3);
    done += static_cast<std::size_t>(n);
  }
  buffer_.clear();
}

void FrameWriter::FlushIfFull() {
  if (buffer_.size() > kWriteBufferBytes) Flush();
}

void FrameWriter::Total(std::uint32_t records) {
  Byte('N');
  U32(records);
}

void FrameWriter::Note(std::string_view text) {
  Byte('S');
  Text(text);
  Flush();
}

void FrameWriter::Record(const ReaderRecord& record) {
  Byte('R');
  U32(record.number);
  U32(static_cast<std::uint32_t>(record.cells.size()));
  for (const ReaderCell& cell : record.cells) {
    Byte(static_cast<char>(cell.state));
    Text(cell.text);
  }
  FlushIfFull();
}

ReaderProcess::ReaderProcess(std::string what, const ReaderLimits& limits,
                             const std::function<void(FrameWriter&)>& read)
    : what_(std::move(what)), limits_(limits) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) throw SourceError("cannot start the reader for " + what_);
  child_ = ::fork();
  if (child_ < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    throw SourceError("cannot start the reader for " + what_);
  }
  if (child_ == 0) {
    ::close(fds[0]);
    LimitChild(limits);
    FrameWriter out(fds[1]);
    std::string error;
    try {
      read(out);
    } catch (const SourceError& e) {
      error = e.what();
    } catch (const std::bad_alloc&) {
      error = "it needs more memory than the reader may use (is it damaged?)";
    } catch (const std::exception& e) {
      error = std::string("it is damaged or not ") + what_ + " (" + e.what() + ")";
    }
    if (!error.empty()) {
      out.Byte('E');
      out.Text(error);
      out.Flush();
      _exit(2);
    }
    out.Byte('D');
    out.Flush();
    _exit(0);
  }
  ::close(fds[1]);
  fd_ = fds[0];
}

ReaderProcess::~ReaderProcess() { Stop(); }

bool ReaderProcess::Next(ReaderRecord& record) {
  if (done_) return false;
  while (true) {
    const char kind = ReadByte();
    if (kind == 'N') {
      total_ = ReadU32();
    } else if (kind == 'S') {
      note_ = ReadText();
    } else if (kind == 'R') {
      record.number = ReadU32();
      const std::uint32_t count = ReadU32();
      if (count > 65536) Fail(Stop());
      record.cells.resize(count);
      for (ReaderCell& cell : record.cells) {
        const char state = ReadByte();
        if (state < 0 || state > 2) Fail(Stop());
        cell.state = static_cast<ReaderCell::State>(state);
        cell.text = ReadText();
      }
      return true;
    } else if (kind == 'E') {
      const std::string message = ReadText();
      Stop();
      throw SourceError("cannot read this file: " + message);
    } else if (kind == 'D') {
      done_ = true;
      const int status = Stop(false);
      if (status != 0) Fail(status);
      return false;
    } else {
      Fail(Stop());
    }
  }
}

int ReaderProcess::Stop(bool kill) {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (child_ <= 0) return status_;
  int status = 0;
  if (kill) ::kill(child_, SIGKILL);
  while (::waitpid(child_, &status, 0) < 0 && errno == EINTR) {
  }
  child_ = 0;
  status_ = status;
  return status;
}

void ReaderProcess::Fail(int status) {
  std::string why = "it is damaged or not " + what_;
  if (WIFSIGNALED(status)) {
    const int signal = WTERMSIG(status);
    if (signal == SIGXCPU || signal == SIGKILL) {
      why += " (the reader ran out of time)";
    } else {
      why += std::string(" (the reader stopped: ") + strsignal(signal) + ")";
    }
  }
  throw SourceError("cannot read this file: " + why);
}

// Reads what the child has written, up to a buffer's worth, watching it:
// silent for too long, it hangs; past the memory limit, it is stopped (the
// address-space limit set in the child is the first guard, this one holds in
// every build). Frames are taken from the buffer, not a read each.
void ReaderProcess::Fill() {
  int silent_ms = 0;
  while (true) {
    pollfd p{fd_, POLLIN, 0};
    const int ready = ::poll(&p, 1, kWatchEveryMs);
    const auto now = std::chrono::steady_clock::now();
    if (now - last_watch_ >= std::chrono::milliseconds(kWatchEveryMs)) {
      last_watch_ = now;
      if (ResidentBytes(child_) > limits_.memory_bytes) {
        Stop();
        throw SourceError("cannot read this file: it is damaged or not " + what_ +
                          " (the reader needed too much memory)");
      }
    }
    if (ready == 0) {
      silent_ms += kWatchEveryMs;
      if (silent_ms >= kSilenceLimitMs) Fail(Stop());  // silent for too long: it hangs
      continue;
    }
    silent_ms = 0;
    if (ready < 0 && errno == EINTR) continue;
    in_.resize(kReadBytes);
    const ssize_t n = ::read(fd_, in_.data(), in_.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Fail(Stop(false));  // the child died mid-way
    in_.resize(static_cast<std::size_t>(n));
    in_at_ = 0;
    return;
  }
}

void ReaderProcess::ReadExact(char* into, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    if (in_at_ >= in_.size()) Fill();
    const std::size_t here = std::min(size - done, in_.size() - in_at_);
    std::memcpy(into + done, in_.data() + in_at_, here);
    in_at_ += here;
    done += here;
  }
}

char ReaderProcess::ReadByte() {
  char b = 0;
  ReadExact(&b, 1);
  return b;
}

std::uint32_t ReaderProcess::ReadU32() {
  std::uint32_t v = 0;
  ReadExact(reinterpret_cast<char*>(&v), sizeof v);
  return v;
}

std::string ReaderProcess::ReadText() {
  const std::uint32_t size = ReadU32();
  if (size > limits_.max_text_bytes) Fail(Stop());
  std::string text(size, '\0');
  ReadExact(text.data(), size);
  return text;
}

}  // namespace price_list
