#pragma once

#include <chrono>
#include <string>

namespace price_list {

// A one-line progress bar on a terminal: rows done, rows per second and the
// time left. Silent when the output is not a terminal.
class ImportProgress {
 public:
  explicit ImportProgress(bool on_terminal);
  ~ImportProgress() { Finish(); }  // a failure's message starts on a clear line
  ImportProgress(const ImportProgress&) = delete;
  ImportProgress& operator=(const ImportProgress&) = delete;
  // `fraction` of the source read, 0 to 1; below 0 when it is not known
  // (only the rows and their rate are shown).
  void Update(long long rows, double fraction);
  // The rows are read; the wait now is for their indexes (ten million rows
  // take some seconds).
  void Indexing(long long rows);
  // Clears the bar's line.
  void Finish();

 private:
  void Draw(const std::string& line);

  bool on_terminal_;
  bool drawn_ = false;
  std::size_t width_ = 0;  // of the line drawn last
  std::chrono::steady_clock::time_point started_;
  std::chrono::steady_clock::time_point last_drawn_;
};

}  // namespace price_list
