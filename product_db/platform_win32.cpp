// clang-format off
#include <windows.h>
#include <winternl.h>
// clang-format on
#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <random>
#include <set>

#include "base/utf8_path.h"
#include "product_db/platform_file.h"
#include "product_db/platform_win32_files.h"

namespace product_db::platform {

using win32::FileIndex;
using win32::kShareAll;
using win32::Wide;

namespace {

// FILETIME counts 100 ns from 1601; ours count ns from 1970.
constexpr std::int64_t kFiletimeAt1970 = 116444736000000000LL;

// Moves the epoch to 1970, then scales 100 ns ticks to nanoseconds: kFiletimeAt1970 + 10 gives
// 1000. Times before 1970 come out negative.
std::int64_t Nanoseconds(std::int64_t filetime) { return (filetime - kFiletimeAt1970) * 100; }

// The high word goes into the upper 32 bits and the low word below it: high 1, low 5 gives
// 4294967301.
std::int64_t Join(DWORD high, DWORD low) {
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(high) << 32U) | low);
}

HANDLE Handle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// The volume serial number of the file at `path`, asked of Windows again
// only when another file (another index) stands there: the same file at the
// same path is on the same volume.
std::uint64_t VolumeOf(const std::string& path, std::uint64_t index, HANDLE handle) {
  // Shared by every caller on every thread, so the lock covers both the lookup and the store; the
  // map gains one entry per distinct path and is never trimmed.
  static std::mutex mutex;
  static std::map<std::string, std::pair<std::uint64_t, std::uint64_t>> known;  // index, serial
  const std::lock_guard<std::mutex> lock(mutex);
  const auto it = known.find(path);
  // A hit needs the same path and the same index: a file replaced at that path has a new index and
  // is asked about again.
  if (it != known.end() && it->second.first == index) return it->second.second;
  BY_HANDLE_FILE_INFORMATION info{};
  // On failure 0 is returned and nothing is stored, so the next call asks again.
  if (::GetFileInformationByHandle(handle, &info) == 0) return 0;
  known[path] = {index, info.dwVolumeSerialNumber};
  return info.dwVolumeSerialNumber;
}

// Any error not listed is kIo; a sharing violation counts as missing write permission, and an
// unsuitable folder as an invalid path.
CreateFailure FromError(DWORD error) {
  switch (error) {
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return CreateFailure::kExists;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_SHARING_VIOLATION:
      return CreateFailure::kNoWritePermission;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return CreateFailure::kDiskFull;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY:
      return CreateFailure::kInvalidPath;
    default:
      return CreateFailure::kIo;
  }
}

}  // namespace

ReadOnlyFile::ReadOnlyFile(const std::string& path) : path_(path) {
  const std::wstring wide = Wide(path);
  // An empty result of Wide never reaches CreateFileW; it is handled below as ERROR_INVALID_NAME,
  // so it reports kMissing.
  const HANDLE handle = wide.empty() ? INVALID_HANDLE_VALUE
                                     : ::CreateFileW(wide.c_str(), GENERIC_READ, kShareAll, nullptr,
                                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle != INVALID_HANDLE_VALUE) {
    handle_ = reinterpret_cast<std::intptr_t>(handle);
    return;
  }
  switch (wide.empty() ? ERROR_INVALID_NAME : ::GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
      failure_ = OpenFailure::kMissing;
      break;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
      failure_ = OpenFailure::kNoPermission;
      break;
    default:
      failure_ = OpenFailure::kIo;
  }
  handle_ = -1;
}

ReadOnlyFile::~ReadOnlyFile() {
  if (handle_ != -1) ::CloseHandle(Handle(handle_));
}

namespace {

// What the file open as `handle`, at `path`, is.
bool StatOf(HANDLE handle, const std::string& path, FileStat& stat) {
  // All three queries must succeed before `stat` is touched, so on false it keeps what it held.
  FILE_BASIC_INFO basic{};
  FILE_STANDARD_INFO standard{};
  std::uint64_t index = 0;
  if (::GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic) == 0 ||
      ::GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard) == 0 ||
      !FileIndex(handle, index)) {
    return false;
  }
  // The volume is asked only when the index differs from the one cached for this path; if that
  // query fails, device is 0.
  stat.device = VolumeOf(path, index, handle);
  stat.file_id = index;
  stat.size = standard.EndOfFile.QuadPart;
  stat.modified_ns = Nanoseconds(basic.LastWriteTime.QuadPart);
  stat.changed_ns = Nanoseconds(basic.ChangeTime.QuadPart);
  // Pipes, consoles and folders are not regular: only a disk file that is not a directory is.
  stat.regular = ::GetFileType(handle) == FILE_TYPE_DISK && standard.Directory == 0;
  return true;
}

}  // namespace

bool ReadOnlyFile::Stat(FileStat& stat) const { return StatOf(Handle(handle_), path_, stat); }

bool PathStat(const std::string& path, FileStat& stat) {
  const std::wstring wide = Wide(path);
  // Opened to ask about it only: no read, and a folder opens too.
  const HANDLE handle = wide.empty()
                            ? INVALID_HANDLE_VALUE
                            : ::CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  // The handle is closed whether or not the query succeeded.
  const bool known = StatOf(handle, path, stat);
  ::CloseHandle(handle);
  return known;
}

// The offset travels in the OVERLAPPED, split into 32-bit halves (0x100000010 gives Offset 0x10,
// OffsetHigh 1). Returns the bytes read, 0 when the read starts at or past the end, or -1 on any
// other error.
long long ReadOnlyFile::ReadAt(void* buffer, std::size_t size, std::int64_t offset) const {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset) & 0xFFFFFFFFU);
  at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32U);
  DWORD got = 0;
  if (::ReadFile(Handle(handle_), buffer, static_cast<DWORD>(size), &got, &at) == 0) {
    return ::GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
  }
  return got;
}

bool ReadOnlyFile::OthersWriteLock(std::int64_t start, std::int64_t length) const {
  // A shared lock is refused at once when another program holds an exclusive
  // one over any of the bytes (SQLite's RESERVED, PENDING and EXCLUSIVE);
  // taken, it is given back at once.
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(start) & 0xFFFFFFFFU);
  at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(start) >> 32U);
  const auto low = static_cast<DWORD>(static_cast<std::uint64_t>(length) & 0xFFFFFFFFU);
  const auto high = static_cast<DWORD>(static_cast<std::uint64_t>(length) >> 32U);
  // Without LOCKFILE_EXCLUSIVE_LOCK this asks for a shared lock; the length is split into halves
  // like the start.
  if (::LockFileEx(Handle(handle_), LOCKFILE_FAIL_IMMEDIATELY, 0, low, high, &at) != 0) {
    ::UnlockFileEx(Handle(handle_), 0, low, high, &at);
    return false;
  }
  // Only a lock violation means another holder; any other refusal reports no write lock.
  return ::GetLastError() == ERROR_LOCK_VIOLATION;
}

// Reads attributes by name without opening the file; a missing path, a failed query and a folder
// all give 0, just as an empty file does.
std::int64_t RegularFileSize(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  const std::wstring wide = Wide(path);
  if (wide.empty() || ::GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data) == 0 ||
      (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return 0;
  }
  return Join(data.nFileSizeHigh, data.nFileSizeLow);
}

std::int64_t NowNs() {
  FILETIME now{};
  ::GetSystemTimePreciseAsFileTime(&now);
  return Nanoseconds(Join(now.dwHighDateTime, now.dwLowDateTime));
}

std::string LocalDate(std::int64_t ns) {
  // The inverse of Nanoseconds: back to 100 ns ticks since 1601, with the division dropping the
  // last two digits.
  const std::int64_t ticks = ns / 100 + kFiletimeAt1970;
  FILETIME utc{static_cast<DWORD>(static_cast<std::uint64_t>(ticks) & 0xFFFFFFFFU),
               static_cast<DWORD>(static_cast<std::uint64_t>(ticks) >> 32U)};
  SYSTEMTIME universal{};
  SYSTEMTIME local{};
  // The null time zone means the current one, so one instant can give different days on PCs set to
  // different zones; either failure gives an empty string.
  if (::FileTimeToSystemTime(&utc, &universal) == 0 ||
      ::SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local) == 0) {
    return "";
  }
  char date[16];
  std::snprintf(date, sizeof date, "%04u-%02u-%02u", local.wYear, local.wMonth, local.wDay);
  return date;
}

void LowerThisThreadsPriority() {
  ::SetThreadPriority(::GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
}

// The lists Windows shops keep are plain files: no link to follow.
std::optional<std::string> MissingLinkTarget(const std::string& /*path*/) { return std::nullopt; }

bool AnythingAt(const std::string& path) {
  const std::wstring wide = Wide(path);
  if (wide.empty()) return false;
  if (::GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
  const DWORD error = ::GetLastError();
  // Anything but "not there" (no permission to look, say) counts as there:
  // creation must never overwrite what it cannot see.
  return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

bool IsFolder(const std::string& path) {
  const std::wstring wide = Wide(path);
  if (wide.empty()) return false;
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  // False for an empty conversion, a missing path, or a path whose attributes cannot be read.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

CreateFailure CreateUniqueBeside(const std::string& path, std::string& created) {
  // Either slash separates. The folder keeps its trailing separator, and a bare name gets an empty
  // folder.
  const std::size_t separator = path.find_last_of("/\\");
  const std::string folder = separator == std::string::npos ? "" : path.substr(0, separator + 1);
  const std::string name = separator == std::string::npos ? path : path.substr(separator + 1);
  std::random_device random;
  constexpr int kAttempts = 100;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%08x", random());
    // For C:\data\prices.db and suffix 1a2b3c4d, the candidate is C:\data\.prices.db.new-1a2b3c4d,
    // in the same folder as `path`.
    const std::string candidate = folder + "." + name + ".new-" + suffix;
    const std::wstring wide = Wide(candidate);
    if (wide.empty()) return CreateFailure::kInvalidPath;
    // CREATE_NEW fails on an existing name instead of overwriting it; the file is made empty and
    // closed at once, leaving only its name in `created`.
    const HANDLE handle = ::CreateFileW(wide.c_str(), GENERIC_WRITE, kShareAll, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      ::CloseHandle(handle);
      created = candidate;
      return CreateFailure::kNone;
    }
    const DWORD error = ::GetLastError();
    // A name already taken tries another suffix; any other error ends the search, mapped by
    // FromError. A hundred taken names in a row give kIo.
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return FromError(error);
  }
  return CreateFailure::kIo;
}

CreateFailure MoveIntoPlace(const std::string& from, const std::string& to) {
  const std::wstring wide_from = Wide(from);
  const std::wstring wide_to = Wide(to);
  if (wide_from.empty() || wide_to.empty()) return CreateFailure::kInvalidPath;
  // Without MOVEFILE_REPLACE_EXISTING: whatever stands at `to` stays.
  if (::MoveFileExW(wide_from.c_str(), wide_to.c_str(), MOVEFILE_WRITE_THROUGH) == 0) {
    return FromError(::GetLastError());
  }
  return CreateFailure::kNone;
}

void RemoveFile(const std::string& path) {
  const std::wstring wide = Wide(path);
  if (!wide.empty()) ::DeleteFileW(wide.c_str());
}

// The commit the PC has left: what programs may still reserve, memory and
// page file together.
std::optional<std::uint64_t> MemoryLeftForPrograms() {
  MEMORYSTATUSEX status{};
  // GlobalMemoryStatusEx requires dwLength to be set to the structure's size before the call.
  status.dwLength = sizeof status;
  if (::GlobalMemoryStatusEx(&status) == 0) return std::nullopt;
  // ullAvailPageFile is the commit still available, in bytes; nullopt comes only when the query
  // fails.
  return status.ullAvailPageFile;
}

}  // namespace product_db::platform
