#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "price_import/sandbox/reader_process.h"
#include "price_import/sources/source_error.h"

namespace price_list {

namespace {

constexpr int kSilenceLimitMs = 30'000;  // no byte from the reader for this long: it hangs
constexpr int kWatchEveryMs = 100;
constexpr std::size_t kReadBytes = std::size_t{64} * 1024;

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

struct ReaderProcess::Child {
  pid_t pid = 0;
  int fd = -1;
};

void FrameWriter::Flush() {
  std::size_t done = 0;
  while (done < buffer_.size()) {
    const ssize_t n = ::write(static_cast<int>(out_), buffer_.data() + done, buffer_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) _exit(3);
    done += static_cast<std::size_t>(n);
  }
  buffer_.clear();
}

ReaderProcess::ReaderProcess(std::string what, const ReaderLimits& limits, const ReadFunction& read)
    : what_(std::move(what)),
      limits_(limits),
      child_(std::make_unique<Child>()),
      frames_(limits.max_text_bytes, [this](std::string& buffer) { Fill(buffer); }) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) throw SourceError("cannot start the reader for " + what_);
  child_->pid = ::fork();
  if (child_->pid < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    throw SourceError("cannot start the reader for " + what_);
  }
  if (child_->pid == 0) {
    ::close(fds[0]);
    LimitChild(limits);
    FrameWriter out(fds[1]);
    _exit(RunReader(what_, read, out));
  }
  ::close(fds[1]);
  child_->fd = fds[0];
}

ReaderProcess::~ReaderProcess() { Stop(); }

int ReaderProcess::Stop(bool kill) {
  if (child_->fd >= 0) {
    ::close(child_->fd);
    child_->fd = -1;
  }
  if (child_->pid <= 0) return status_;
  int status = 0;
  if (kill) {
    ::kill(child_->pid, SIGKILL);
    stopped_ = true;
  }
  while (::waitpid(child_->pid, &status, 0) < 0 && errno == EINTR) {
  }
  child_->pid = 0;
  status_ = status;
  return status;
}

void ReaderProcess::Fail(int status) {
  std::string why = "it is damaged or not " + what_;
  if (WIFSIGNALED(status)) {
    const int signal = WTERMSIG(status);
    if (!stopped_ && (signal == SIGKILL || signal == SIGTERM)) StoppedBySystem();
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
// every build).
void ReaderProcess::Fill(std::string& buffer) {
  int silent_ms = 0;
  while (true) {
    pollfd p{child_->fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, kWatchEveryMs);
    const auto now = std::chrono::steady_clock::now();
    if (now - last_watch_ >= std::chrono::milliseconds(kWatchEveryMs)) {
      last_watch_ = now;
      if (ResidentBytes(child_->pid) > limits_.memory_bytes) {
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
    buffer.resize(kReadBytes);
    const ssize_t n = ::read(child_->fd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Fail(Stop(false));  // the child died mid-way
    buffer.resize(static_cast<std::size_t>(n));
    return;
  }
}

}  // namespace price_list
