#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/price_list/reader_frames.h"

// Readers of untrusted files (Access databases through mdbtools,
// spreadsheets through liborcus and libfreexl) run in a child process with
// a memory and a CPU limit and no core dumps; their records come back
// through a pipe. Whatever happens to the child (a crash, a hang, memory
// without bound) becomes a SourceError for the caller, never its crash.
namespace price_list {

// The child's side: frames written to the pipe.
class FrameWriter {
 public:
  explicit FrameWriter(int fd) : fd_(fd) {}
  void Total(std::uint32_t records);  // for progress
  void Note(std::string_view text);   // what the reader found (a sheet's name)
  void Record(const ReaderRecord& record);

 private:
  friend class ReaderProcess;
  void Byte(char b) { buffer_.push_back(b); }
  void U32(std::uint32_t v);
  void Text(std::string_view t);
  void Flush();
  void FlushIfFull();

  int fd_;
  std::string buffer_;
};

struct ReaderLimits {
  std::uint64_t memory_bytes;
  unsigned cpu_seconds;
  std::size_t max_text_bytes;  // the longest text a frame may carry
};

class ReaderProcess {
 public:
  // Starts `read` in a child. It raises SourceError for what it finds wrong;
  // `what` names the kind of file in messages ("an Access database").
  ReaderProcess(std::string what, const ReaderLimits& limits,
                const std::function<void(FrameWriter&)>& read);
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
  // Replaces `buffer` with what the child wrote next (watching it meanwhile).
  void Fill(std::string& buffer);

  std::string what_;
  ReaderLimits limits_;
  pid_t child_ = 0;
  int fd_ = -1;
  std::chrono::steady_clock::time_point last_watch_{};
  int status_ = 0;
  bool done_ = false;
  std::uint32_t total_ = 0;
  std::string note_;
  FrameDecoder frames_;
};

}  // namespace price_list
