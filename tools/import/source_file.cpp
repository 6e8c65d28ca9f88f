#include "tools/import/source_file.h"

#include <chrono>
#include <ctime>
#include <thread>

#include "tools/import/source_error.h"

namespace price_list {

namespace {

// A program writing a file writes it in a burst, its writes milliseconds
// apart; a file untouched for this long is taken to be written.
constexpr auto kSettle = std::chrono::milliseconds(100);

bool Same(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
         a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

std::chrono::nanoseconds Age(const struct stat& info) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const timespec& changed = info.st_ctim;  // later than or as late as the modification
  return std::chrono::seconds(now.tv_sec - changed.tv_sec) +
         std::chrono::nanoseconds(now.tv_nsec - changed.tv_nsec);
}

[[noreturn]] void Changed() {
  throw SourceError(
      "the file changed while it was being read; import it again once the program writing it "
      "has finished");
}

}  // namespace

SourceFileState SourceFileNow(const std::string& path) {
  SourceFileState state;
  state.regular = ::stat(path.c_str(), &state.info) == 0 && S_ISREG(state.info.st_mode);
  return state;
}

void CheckUnchangedSince(const std::string& path, const SourceFileState& before) {
  if (!before.regular) return;
  SourceFileState now = SourceFileNow(path);
  if (!now.regular || !Same(before.info, now.info)) Changed();
  const std::chrono::nanoseconds age = Age(now.info);
  if (age >= kSettle) return;
  std::this_thread::sleep_for(kSettle - age);
  now = SourceFileNow(path);
  if (!now.regular || !Same(before.info, now.info)) Changed();
}

}  // namespace price_list
