#include "tools/price_list/reader_process.h"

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

#include "tools/price_list/source_error.h"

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

// Frames as reader_frames.h lays them out.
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
  Byte(kFrameTotal);
  U32(records);
}

void FrameWriter::Note(std::string_view text) {
  Byte(kFrameNote);
  Text(text);
  Flush();
}

void FrameWriter::Record(const ReaderRecord& record) {
  Byte(kFrameRecord);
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
    : what_(std::move(what)),
      limits_(limits),
      frames_(limits.max_text_bytes, [this](std::string& buffer) { Fill(buffer); }) {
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
      out.Byte(kFrameError);
      out.Text(error);
      out.Flush();
      _exit(2);
    }
    out.Byte(kFrameDone);
    out.Flush();
    _exit(0);
  }
  ::close(fds[1]);
  fd_ = fds[0];
}

ReaderProcess::~ReaderProcess() { Stop(); }

bool ReaderProcess::Next(ReaderRecord& record) {
  if (done_) return false;
  try {
    while (true) {
      std::string text;
      switch (frames_.Next(record, total_, text)) {
        case FrameDecoder::Kind::kTotal:
          break;
        case FrameDecoder::Kind::kNote:
          note_ = std::move(text);
          break;
        case FrameDecoder::Kind::kRecord:
          return true;
        case FrameDecoder::Kind::kError:
          Stop();
          throw SourceError("cannot read this file: " + text);
        case FrameDecoder::Kind::kDone: {
          done_ = true;
          const int status = Stop(false);
          if (status != 0) Fail(status);
          return false;
        }
      }
    }
  } catch (const MalformedFrame&) {
    Fail(Stop());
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
// every build).
void ReaderProcess::Fill(std::string& buffer) {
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
    buffer.resize(kReadBytes);
    const ssize_t n = ::read(fd_, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Fail(Stop(false));  // the child died mid-way
    buffer.resize(static_cast<std::size_t>(n));
    return;
  }
}

}  // namespace price_list
