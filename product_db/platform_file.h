#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// What the engine asks of the operating system, in one place per system:
// platform_posix.cpp on Linux, platform_win32.cpp on Windows. Paths are
// UTF-8 throughout the engine; the Windows file turns them into UTF-16 at
// the system's boundary.
namespace product_db::platform {

// A file's identity and times, as the live pickup compares them.
struct FileStat {
  std::uint64_t device = 0;   // the volume (device number, volume serial number)
  std::uint64_t file_id = 0;  // the file on it (inode, file index)
  std::int64_t size = 0;
  std::int64_t modified_ns = 0;  // last write, in nanoseconds since 1970
  // The file's change time: no program can set it back, so a file copied
  // over in place (even one keeping its size and modification time) shows
  // as changed.
  std::int64_t changed_ns = 0;
  bool regular = false;
};

enum class OpenFailure { kNone, kMissing, kNoPermission, kIo };

// A file opened for reading only. Other programs may go on writing,
// replacing or removing it while it is open: a window reading the price
// list never stands in the way of a new one being put in its place.
class ReadOnlyFile {
 public:
  explicit ReadOnlyFile(const std::string& path);
  ~ReadOnlyFile();
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

  OpenFailure Failure() const { return failure_; }
  bool Stat(FileStat& stat) const;
  // Reads up to `size` bytes at `offset`: the count read, -1 on failure.
  long long ReadAt(void* buffer, std::size_t size, std::int64_t offset) const;
  // Whether another program holds a write lock over any of the bytes (as
  // SQLite's writers lock them). Takes no lock of its own that outlives the
  // call.
  bool OthersWriteLock(std::int64_t start, std::int64_t length) const;

 private:
  std::string path_;
  std::intptr_t handle_ = -1;
  OpenFailure failure_ = OpenFailure::kNone;
};

// What is at `path` (links followed), looked at without reading it: a
// pipe's writer is neither waited for nor answered. False when nothing is
// there, or it cannot be looked at.
bool PathStat(const std::string& path, FileStat& stat);

// The size of the regular file at `path`; 0 when there is none.
std::int64_t RegularFileSize(const std::string& path);

// The wall clock, in nanoseconds since 1970 (as FileStat's times).
std::int64_t NowNs();

// The local calendar day of a time in nanoseconds since 1970: "2026-05-04".
std::string LocalDate(std::int64_t ns);

// The calling thread gives way to the window's (the background read).
void LowerThisThreadsPriority();

// Whether the program may take `bytes` more memory and leave the system room
// for its own work (a quarter of a gigabyte). Windows charges every byte a
// program reserves against the PC's commit limit (memory and page file
// together): a PC without that much left says no. Linux takes only the pages
// written, so a reservation costs nothing there. Tests set a limit of their
// own (SetMemoryLimitForTests) on both systems.
bool MayTake(std::uint64_t bytes);
// nullopt to give the decision back to the system.
void SetMemoryLimitForTests(std::optional<std::uint64_t> bytes);
// What the system lets programs still reserve; nullopt where a reservation
// costs nothing (MayTake's answer from the system).
std::optional<std::uint64_t> MemoryLeftForPrograms();

// ---- Creating a file in a folder others share ------------------------------

enum class CreateFailure { kNone, kExists, kNoWritePermission, kDiskFull, kInvalidPath, kIo };

// Whether anything (a file, a folder, a link, even a dangling one) is at `path`.
bool AnythingAt(const std::string& path);
bool IsFolder(const std::string& path);
// Where `path` is a symbolic link to nothing (a package's link to the shop's
// list elsewhere, that list gone): where it points, made absolute from the
// link's folder. nullopt for anything else (on Windows, always).
std::optional<std::string> MissingLinkTarget(const std::string& path);
// A new empty file beside `path` that no other program chose, readable by
// every user as a new file of this user's is: its path in `created`.
CreateFailure CreateUniqueBeside(const std::string& path, std::string& created);
// Puts the file `from` at `to`, unless something already stands there.
CreateFailure MoveIntoPlace(const std::string& from, const std::string& to);
void RemoveFile(const std::string& path);

// ---- SQLite ----------------------------------------------------------------

// The VFS the read-only connections open with (nullptr: SQLite's default).
const char* ReaderVfs();
// The VFS the writers open with (nullptr: SQLite's default).
const char* WriterVfs();

// Lets go of the files the readers' connections hold open, until they next
// read them. Windows will not put a new file in place of one any program
// holds open, whatever the sharing: between searches a window holds none.
// A file opened again by its path that is no longer the same file is not
// read (the read fails, and the search reads the new one).
void ReleaseOpenFiles();

}  // namespace product_db::platform
