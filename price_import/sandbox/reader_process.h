#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "price_import/sandbox/reader_frames.h"

// Readers of untrusted files (Access databases through our own reader,
// spreadsheets through liborcus and our own .xls reader) run in a child
// process with a memory and a CPU limit and no core dumps; their records
// come back through a pipe. Whatever happens to the child (a crash, a hang,
// memory without bound) becomes a SourceError for the caller, never its
// crash. On Linux the child is a fork of the import; on Windows it is the
// same program started again (kReaderChildArgument) with the import's own
// arguments, inside a Job Object that holds its limits.
namespace price_list {

// The child's side: frames written to the pipe (a descriptor, a HANDLE).
class FrameWriter {
 public:
  explicit FrameWriter(std::intptr_t out) : out_(out) {}
  void Total(std::uint32_t records);  // for progress
  void Note(std::string_view text);   // what the reader found (a sheet's name)
  void Record(const ReaderRecord& record);

 private:
  friend class ReaderProcess;
  friend int RunReader(const std::string& what, const std::function<void(FrameWriter&)>& read,
                       FrameWriter& out);
  void Byte(char b) { buffer_.push_back(b); }
  void U32(std::uint32_t v);
  void Text(std::string_view t);
  void Flush();
  void FlushIfFull();

  std::intptr_t out_;
  std::string buffer_;
};

struct ReaderLimits {
  std::uint64_t memory_bytes;
  unsigned cpu_seconds;
  std::size_t max_text_bytes;  // the longest text a frame may carry
};

using ReadFunction = std::function<void(FrameWriter&)>;

// Runs `read` as the child does, writing its records and then its end (or
// what it found wrong) to `out`: the child's exit status.
int RunReader(const std::string& what, const ReadFunction& read, FrameWriter& out);

class ReaderProcess {
 public:
  // Starts `read` in a child. It raises SourceError for what it finds wrong;
  // `what` names the kind of file in messages ("an Access database"). On
  // Windows the child runs ReadInReaderChild for the import's source
  // instead, which calls the same reader.
  ReaderProcess(std::string what, const ReaderLimits& limits, const ReadFunction& read);
  ~ReaderProcess();
  ReaderProcess(const ReaderProcess&) = delete;
  ReaderProcess& operator=(const ReaderProcess&) = delete;

  // The next record; false after the last. Raises SourceError.
  bool Next(ReaderRecord& record);
  std::uint32_t Total() const { return total_; }
  const std::string& Note() const { return note_; }

 private:
  int Stop(bool kill = true);
  [[noreturn]] void Fail(int status);
  // The child ended from outside, not by anything in the file: said so, so
  // that a sound file is not blamed.
  [[noreturn]] static void StoppedBySystem();
  // Replaces `buffer` with what the child wrote next (watching it meanwhile).
  void Fill(std::string& buffer);

  struct Child;  // the process and the pipe, as the system has them

  std::string what_;
  ReaderLimits limits_;
  std::unique_ptr<Child> child_;
  std::chrono::steady_clock::time_point last_watch_{};
  int status_ = 0;
  bool stopped_ = false;  // ended by this process (a hang, a malformed frame)
  bool done_ = false;
  std::uint32_t total_ = 0;
  std::string note_;
  FrameDecoder frames_;
};

#if defined(_WIN32)
// The import's arguments after the program's name, which a reader child is
// started with (set by main before any source is opened).
void SetImportArguments(std::vector<std::string> arguments);

// The first argument that makes the program a reader child.
inline constexpr std::string_view kReaderChildArgument = "--reader-child";

// The reader child's whole run: `arguments` are the import's own, after
// kReaderChildArgument. Its exit status.
int RunReaderChild(const std::vector<std::string>& arguments);
#endif

}  // namespace price_list
