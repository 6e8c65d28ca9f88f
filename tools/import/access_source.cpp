// Table Product of an Access file, through Debian's mdbtools library. The
// library is not safe on damaged files (seen: segmentation faults and memory
// growing without bound), so it runs in a child process with a memory limit,
// a CPU limit and no core dumps; the rows come back through a pipe, and
// whatever happens to the child becomes a plain "cannot read this file".
#include <fcntl.h>
// glib first: mdbtools.h would otherwise pull it in inside its extern "C".
#include <glib.h>
#include <iconv.h>
// clang-format off
#include <mdbtools.h>
// clang-format on
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>

#include "product_db/text_fold.h"
#include "tools/import/price_list_source.h"

namespace price_list {

namespace {

constexpr rlim_t kReaderMemoryLimit = 256UL * 1024 * 1024;
constexpr rlim_t kReaderCpuSeconds = 120;
constexpr int kSilenceLimitMs = 30'000;  // no byte from the reader for this long: it hangs
constexpr int kWatchEveryMs = 100;

// The child's resident memory, read from /proc; 0 when it cannot be read.
std::uint64_t ResidentBytes(pid_t pid) {
  std::ifstream statm("/proc/" + std::to_string(pid) + "/statm");
  std::uint64_t total = 0;
  std::uint64_t resident = 0;
  statm >> total >> resident;
  return resident * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

// The frames the child sends: 'N' row count; 'R' a row (four fields, each a
// presence byte, a 32-bit length and the bytes); 'E' an error text; 'D' done.
class FrameWriter {
 public:
  explicit FrameWriter(int fd) : fd_(fd) {}
  void Byte(char b) { buffer_.push_back(b); }
  void U32(std::uint32_t v) { buffer_.append(reinterpret_cast<const char*>(&v), sizeof v); }
  void Text(std::string_view t) {
    U32(static_cast<std::uint32_t>(t.size()));
    buffer_.append(t);
  }
  void Flush() {
    std::size_t done = 0;
    while (done < buffer_.size()) {
      const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
      if (n <= 0) _exit(3);
      done += static_cast<std::size_t>(n);
    }
    buffer_.clear();
  }
  void FlushIfFull() {
    if (buffer_.size() > 64 * 1024) Flush();
  }

 private:
  int fd_;
  std::string buffer_;
};

[[noreturn]] void ChildFail(FrameWriter& out, const std::string& message) {
  out.Byte('E');
  out.Text(message);
  out.Flush();
  _exit(2);
}

[[noreturn]] void RunReader(const std::string& path, int fd) {
  FrameWriter out(fd);
  MdbHandle* mdb = mdb_open(path.c_str(), MDB_NOFLAGS);
  if (mdb == nullptr) ChildFail(out, "it is not an Access database");
  if (mdb_read_catalog(mdb, MDB_TABLE) == nullptr)
    ChildFail(out, "its list of tables cannot be read");
  MdbCatalogEntry* product = nullptr;
  for (unsigned i = 0; i < mdb->num_catalog; ++i) {
    auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
    if (entry->object_type == MDB_TABLE &&
        product_db::EqualsIgnoringAsciiCase(entry->object_name, product_db::kProductTable)) {
      product = entry;
      break;
    }
  }
  if (product == nullptr) ChildFail(out, "it has no table Product");
  MdbTableDef* table = mdb_read_table(product);
  if (table == nullptr || mdb_read_columns(table) == nullptr) {
    ChildFail(out, "table Product cannot be read");
  }

  // Our four columns by name; other columns are not ours and are left out.
  int column_of[4] = {-1, -1, -1, -1};
  for (unsigned c = 0; c < table->num_cols; ++c) {
    auto* column = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, c));
    for (int k = 0; k < 4; ++k) {
      if (product_db::EqualsIgnoringAsciiCase(column->name, kColumnNames[k].name)) {
        column_of[k] = static_cast<int>(c);
      }
    }
  }
  if (column_of[0] < 0) ChildFail(out, "table Product has no PartNumber column");

  std::vector<std::string> buffers(table->num_cols, std::string(MDB_BIND_SIZE, '\0'));
  std::vector<int> lengths(table->num_cols, 0);
  for (unsigned c = 0; c < table->num_cols; ++c) {
    mdb_bind_column(table, static_cast<int>(c) + 1, buffers[c].data(), &lengths[c]);
  }
  out.Byte('N');
  out.U32(table->num_rows);
  mdb_rewind_table(table);
  while (mdb_fetch_row(table) != 0) {
    out.Byte('R');
    for (const int c : column_of) {
      // mdbtools gives no value (NULL) as length 0.
      const bool present = c >= 0 && lengths[static_cast<std::size_t>(c)] > 0;
      out.Byte(present ? 1 : 0);
      out.Text(
          present ? std::string_view(buffers[static_cast<std::size_t>(c)].data(),
                                     static_cast<std::size_t>(lengths[static_cast<std::size_t>(c)]))
                  : std::string_view());
    }
    out.FlushIfFull();
  }
  out.Byte('D');
  out.Flush();
  _exit(0);
}

class AccessSource : public PriceListSource {
 public:
  explicit AccessSource(const std::string& path) {
    int fds[2];
    if (::pipe(fds) != 0) throw SourceError("cannot start the Access reader");
    child_ = ::fork();
    if (child_ < 0) {
      ::close(fds[0]);
      ::close(fds[1]);
      throw SourceError("cannot start the Access reader");
    }
    if (child_ == 0) {
      ::close(fds[0]);
      LimitChild();
      RunReader(path, fds[1]);
    }
    ::close(fds[1]);
    fd_ = fds[0];
  }

  ~AccessSource() override { Stop(); }

  bool Next(SourceRow& row) override {
    if (done_) return false;
    while (true) {
      const char kind = ReadByte();
      if (kind == 'N') {
        total_ = ReadU32();
      } else if (kind == 'R') {
        row = SourceRow{};
        ++records_;
        row.where = "record " + std::to_string(records_);
        std::optional<std::string>* fields[4] = {&row.part_number, &row.d2i_reference,
                                                 &row.list_price, &row.description};
        for (auto* field : fields) {
          const bool present = ReadByte() != 0;
          std::string value = ReadText();
          if (present) *field = std::move(value);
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

  std::string Description() const override { return "an Access database, table Product"; }

  double Progress() const override {
    return total_ == 0 ? 0.0 : std::min(1.0, static_cast<double>(records_) / total_);
  }

 private:
  static void LimitChild() {
    const rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    const rlimit cpu{kReaderCpuSeconds, kReaderCpuSeconds};
    ::setrlimit(RLIMIT_CPU, &cpu);
#if !defined(__SANITIZE_ADDRESS__)
    // (AddressSanitizer reserves far more address space than this for itself.)
    const rlimit memory{kReaderMemoryLimit, kReaderMemoryLimit};
    ::setrlimit(RLIMIT_AS, &memory);
#endif
    // The library's warnings about a damaged file are not for the user.
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) ::dup2(null, STDERR_FILENO);
  }

  // Waits for the child and returns its wait status; `kill` ends it first
  // (it hangs, or its rows are no longer wanted).
  int Stop(bool kill = true) {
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

  [[noreturn]] void Fail(int status) {
    std::string why = "it is damaged or not an Access database";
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

  // Reads from the child, watching it: silent for too long, it hangs; past
  // the memory limit, it is stopped (the address-space limit set in the child
  // is the first guard, this one holds in every build).
  void ReadExact(char* into, std::size_t size) {
    std::size_t done = 0;
    int silent_ms = 0;
    while (done < size) {
      pollfd p{fd_, POLLIN, 0};
      const int ready = ::poll(&p, 1, kWatchEveryMs);
      const auto now = std::chrono::steady_clock::now();
      if (now - last_watch_ >= std::chrono::milliseconds(kWatchEveryMs)) {
        last_watch_ = now;
        if (ResidentBytes(child_) > kReaderMemoryLimit) {
          Stop();
          throw SourceError(
              "cannot read this file: it is damaged or not an Access database (the "
              "reader needed too much memory)");
        }
      }
      if (ready == 0) {
        silent_ms += kWatchEveryMs;
        if (silent_ms >= kSilenceLimitMs) Fail(Stop());  // silent for too long: it hangs
        continue;
      }
      silent_ms = 0;
      if (ready < 0 && errno == EINTR) continue;
      const ssize_t n = ::read(fd_, into + done, size - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) Fail(Stop(false));  // the child died mid-way
      done += static_cast<std::size_t>(n);
    }
  }
  char ReadByte() {
    char b = 0;
    ReadExact(&b, 1);
    return b;
  }
  std::uint32_t ReadU32() {
    std::uint32_t v = 0;
    ReadExact(reinterpret_cast<char*>(&v), sizeof v);
    return v;
  }
  std::string ReadText() {
    const std::uint32_t size = ReadU32();
    if (size > MDB_BIND_SIZE) Fail(Stop());
    std::string text(size, '\0');
    ReadExact(text.data(), size);
    return text;
  }

  pid_t child_ = 0;
  int fd_ = -1;
  std::chrono::steady_clock::time_point last_watch_{};
  int status_ = 0;
  bool done_ = false;
  std::uint32_t total_ = 0;
  std::uint64_t records_ = 0;
};

}  // namespace

std::unique_ptr<PriceListSource> OpenAccessSource(const std::string& path) {
  return std::make_unique<AccessSource>(path);
}

}  // namespace price_list
