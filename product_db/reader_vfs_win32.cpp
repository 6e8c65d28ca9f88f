// The readers' SQLite VFS on Windows (platform_file.h's ReaderVfs), and the
// two functions the engine's Windows files share.
// clang-format off
#include <windows.h>
#include <winternl.h>
// clang-format on
#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>

#include "base/utf8_path.h"
#include "product_db/platform_file.h"
#include "product_db/platform_win32_files.h"

namespace product_db::platform {

namespace win32 {

std::wstring Wide(const std::string& path) {
  try {
    return base::Utf8Path(path).wstring();
  } catch (const std::exception&) {
    return {};
  }
}

constexpr auto kFileInternalInformation = static_cast<FILE_INFORMATION_CLASS>(6);
bool FileIndex(HANDLE handle, std::uint64_t& index) {
  LARGE_INTEGER internal{};
  IO_STATUS_BLOCK status{};
  if (!NT_SUCCESS(::NtQueryInformationFile(handle, &status, &internal, sizeof internal,
                                           kFileInternalInformation))) {
    return false;
  }
  index = static_cast<std::uint64_t>(internal.QuadPart);
  return true;
}

}  // namespace win32

namespace {

using win32::FileIndex;
using win32::kShareAll;
using win32::Wide;

// ---- The readers' VFS: SQLite's win32 one, but the main database file is
// opened sharing everything (kShareAll), and only while it is being read.
// Windows refuses to move a file over one that any program holds open,
// whatever the sharing: between searches the window holds nothing open
// (ReleaseOpenFiles), and opens the file again, by its path, when it next
// reads it. A different file found there then is refused, never read as
// the rest of the old one. The readers' connections are immutable, so the
// file needs no locks and is only ever read.

struct OpenState {
  std::mutex mutex;
  std::wstring path;
  HANDLE handle = INVALID_HANDLE_VALUE;
  std::uint64_t index = 0;
};

// The searches read a list whole, from its start on, in pages of a few
// kilobytes, each half on a handle of its own: told so, Windows reads far
// ahead of them in large reads, and the first search of a morning does not
// wait on the disk once a page. A part-number search reads a few pages
// anywhere, as well as before.
constexpr DWORD kReadFlags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN;

struct SharedFile {
  sqlite3_file base;
  OpenState* state;
};

std::mutex g_open_mutex;
std::set<OpenState*> g_open;

// The file's handle, opened again if it was let go; INVALID_HANDLE_VALUE
// when the file cannot be opened or is no longer the one first opened.
// Called with the state's mutex held.
HANDLE Held(OpenState& state) {
  if (state.handle != INVALID_HANDLE_VALUE) return state.handle;
  const HANDLE handle = ::CreateFileW(state.path.c_str(), GENERIC_READ, kShareAll, nullptr,
                                      OPEN_EXISTING, kReadFlags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return handle;
  std::uint64_t index = 0;
  if (!FileIndex(handle, index) || index != state.index) {
    ::CloseHandle(handle);
    return INVALID_HANDLE_VALUE;
  }
  state.handle = handle;
  return handle;
}

OpenState& StateOf(sqlite3_file* file) { return *reinterpret_cast<SharedFile*>(file)->state; }

int SharedClose(sqlite3_file* file) {
  OpenState* state = reinterpret_cast<SharedFile*>(file)->state;
  {
    const std::lock_guard<std::mutex> lock(g_open_mutex);
    g_open.erase(state);
  }
  if (state->handle != INVALID_HANDLE_VALUE) ::CloseHandle(state->handle);
  delete state;
  return SQLITE_OK;
}

int SharedRead(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
  OpenState& state = StateOf(file);
  const std::lock_guard<std::mutex> lock(state.mutex);
  const HANDLE handle = Held(state);
  if (handle == INVALID_HANDLE_VALUE) return SQLITE_IOERR_READ;
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset) & 0xFFFFFFFFU);
  at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32U);
  DWORD got = 0;
  if (::ReadFile(handle, buffer, static_cast<DWORD>(amount), &got, &at) == 0 &&
      ::GetLastError() != ERROR_HANDLE_EOF) {
    return SQLITE_IOERR_READ;
  }
  if (got < static_cast<DWORD>(amount)) {
    // SQLite's rule for a short read: the rest reads as zeros.
    std::memset(static_cast<char*>(buffer) + got, 0, static_cast<std::size_t>(amount) - got);
    return SQLITE_IOERR_SHORT_READ;
  }
  return SQLITE_OK;
}

int SharedWrite(sqlite3_file* /*file*/, const void* /*buffer*/, int /*amount*/,
                sqlite3_int64 /*offset*/) {
  return SQLITE_READONLY;
}
int SharedTruncate(sqlite3_file* /*file*/, sqlite3_int64 /*size*/) { return SQLITE_READONLY; }
int SharedSync(sqlite3_file* /*file*/, int /*flags*/) { return SQLITE_OK; }

int SharedFileSize(sqlite3_file* file, sqlite3_int64* size) {
  OpenState& state = StateOf(file);
  const std::lock_guard<std::mutex> lock(state.mutex);
  const HANDLE handle = Held(state);
  LARGE_INTEGER got{};
  if (handle == INVALID_HANDLE_VALUE || ::GetFileSizeEx(handle, &got) == 0) {
    return SQLITE_IOERR_FSTAT;
  }
  *size = got.QuadPart;
  return SQLITE_OK;
}

int SharedLock(sqlite3_file* /*file*/, int /*level*/) { return SQLITE_OK; }
int SharedCheckReservedLock(sqlite3_file* /*file*/, int* reserved) {
  *reserved = 0;
  return SQLITE_OK;
}
int SharedFileControl(sqlite3_file* /*file*/, int /*op*/, void* /*argument*/) {
  return SQLITE_NOTFOUND;
}
int SharedSectorSize(sqlite3_file* /*file*/) { return 4096; }
int SharedDeviceCharacteristics(sqlite3_file* /*file*/) { return SQLITE_IOCAP_IMMUTABLE; }

const sqlite3_io_methods kSharedMethods = {1,
                                           SharedClose,
                                           SharedRead,
                                           SharedWrite,
                                           SharedTruncate,
                                           SharedSync,
                                           SharedFileSize,
                                           SharedLock,
                                           SharedLock,
                                           SharedCheckReservedLock,
                                           SharedFileControl,
                                           SharedSectorSize,
                                           SharedDeviceCharacteristics,
                                           nullptr,
                                           nullptr,
                                           nullptr,
                                           nullptr,
                                           nullptr,
                                           nullptr};

sqlite3_vfs* Win32Vfs() { return sqlite3_vfs_find("win32"); }

int SharedOpen(sqlite3_vfs* /*vfs*/, const char* name, sqlite3_file* file, int flags,
               int* out_flags) {
  const bool main_read_only =
      name != nullptr && (flags & SQLITE_OPEN_MAIN_DB) != 0 && (flags & SQLITE_OPEN_READONLY) != 0;
  if (!main_read_only) return Win32Vfs()->xOpen(Win32Vfs(), name, file, flags, out_flags);
  file->pMethods = nullptr;
  const std::wstring wide = Wide(name);
  if (wide.empty()) return SQLITE_CANTOPEN;
  const HANDLE handle = ::CreateFileW(wide.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                      kReadFlags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return SQLITE_CANTOPEN;
  auto* state = new OpenState;
  state->path = wide;
  state->handle = handle;
  if (!FileIndex(handle, state->index)) {
    ::CloseHandle(handle);
    delete state;
    return SQLITE_CANTOPEN;
  }
  {
    const std::lock_guard<std::mutex> lock(g_open_mutex);
    g_open.insert(state);
  }
  reinterpret_cast<SharedFile*>(file)->state = state;
  file->pMethods = &kSharedMethods;
  if (out_flags != nullptr) *out_flags = SQLITE_OPEN_READONLY;
  return SQLITE_OK;
}

}  // namespace

const char* ReaderVfs() {
  static sqlite3_vfs vfs;
  static std::once_flag registered;
  std::call_once(registered, [] {
    vfs = *Win32Vfs();
    vfs.zName = "corvanta-shared-read";
    vfs.pNext = nullptr;
    vfs.szOsFile = std::max(vfs.szOsFile, static_cast<int>(sizeof(SharedFile)));
    vfs.xOpen = SharedOpen;
    sqlite3_vfs_register(&vfs, 0);
  });
  return vfs.zName;
}

const char* WriterVfs() { return nullptr; }

void ReleaseOpenFiles() {
  const std::lock_guard<std::mutex> lock(g_open_mutex);
  for (OpenState* state : g_open) {
    const std::lock_guard<std::mutex> file_lock(state->mutex);
    if (state->handle == INVALID_HANDLE_VALUE) continue;
    ::CloseHandle(state->handle);
    state->handle = INVALID_HANDLE_VALUE;
  }
}

}  // namespace product_db::platform
