#include "tools/import/source_file.h"

#include <chrono>
#include <ctime>
#include <thread>

#include "tools/import/source_error.h"

namespace price_list {

namespace {

// A file is taken to be written once it has been still this long: programs
// that write a file in bursts (an export, a copy from a slow share) pause
// between them for up to a second or so.
constexpr auto kSettle = std::chrono::seconds(2);

bool Same(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
         a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// How long ago the file's content was last written (every write moves its
// modification time to the moment of the write).
std::chrono::nanoseconds Age(const struct stat& info) {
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
  if (!before.regular) return;
  SourceFileState now = SourceFileNow(path);
  if (!now.regular || !Same(before.info, now.info)) SourceChanged();
  const std::chrono::nanoseconds age = Age(now.info);
  if (age >= kSettle) return;
  std::this_thread::sleep_for(kSettle - age);
  now = SourceFileNow(path);
  if (!now.regular || !Same(before.info, now.info)) SourceChanged();
}

}  // namespace price_list
