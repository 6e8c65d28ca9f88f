// clang-format off
#include <windows.h>
#include <aclapi.h>
// clang-format on

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <vector>

#include "base/runtime_error.h"
#include "base/utf8_path.h"
#include "price_import/writer/product_writer.h"
#include "product_db/engine_errors.h"

namespace price_list {

namespace {

using product_db::kErrDiskIo;

// How long a replacement waits for a window that is reading the old list
// (it lets go of the file as soon as its search is answered).
constexpr int kReplaceAttempts = 100;
constexpr DWORD kReplaceWaitMs = 100;

[[noreturn]] void Fail(const product_db::EngineErrorKind& error, const std::string& message) {
  throw base::RuntimeError(error.number, message);
}

std::wstring Wide(const std::string& path) { return base::Utf8Path(path).wstring(); }

// This machine's name as it goes in a file name: letters, digits and dots.
std::string HostName() {
  wchar_t host[256] = {};
  DWORD size = 255;
  if (::GetComputerNameExW(ComputerNamePhysicalDnsHostname, host, &size) == 0 || size == 0) {
    return "host";
  }
  std::string name;
  for (DWORD i = 0; i < size; ++i) {
    const wchar_t c = host[i];
    const bool plain = (c < 0x80 && std::isalnum(static_cast<int>(c)) != 0) || c == L'.';
    name.push_back(plain ? static_cast<char>(c) : '_');
  }
  return name;
}

// Deletes `file` if no process holds it open: a live import holds its work
// file from its making to its move (a process ID proves nothing: Windows
// reuses them, and under Wine every program may have the same one).
bool DeleteIfUnheld(const std::filesystem::path& file) {
  const HANDLE alone = ::CreateFileW(file.c_str(), DELETE, 0, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (alone == INVALID_HANDLE_VALUE) return ::GetLastError() == ERROR_FILE_NOT_FOUND;
  ::CloseHandle(alone);
  return true;
}

// What an import ended outright left (the console closed, the power cut):
// its new file, named after this machine, which no process holds, and the
// files SQLite kept beside it. Another machine's (a shared folder, where a
// hold may not show) and a live import's are never touched.
void RemoveLeftovers(const std::filesystem::path& folder, const std::string& name) {
  const std::string prefix = WorkFolderPrefix(name);
  WIN32_FIND_DATAW found{};
  const std::wstring pattern = (folder / base::Utf8Path(prefix + "*")).wstring();
  const HANDLE search = ::FindFirstFileW(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  std::vector<std::string> work_files;
  do {
    const std::string file = base::Utf8String(std::filesystem::path(found.cFileName));
    if (!file.starts_with(prefix) || (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      continue;
    }
    work_files.push_back(file);
  } while (::FindNextFileW(search, &found) != 0);
  ::FindClose(search);
  // A work file sorts before the files SQLite keeps beside it.
  std::sort(work_files.begin(), work_files.end());
  std::string removed;  // the last work file removed
  for (const std::string& file : work_files) {
    std::string work = file;
    for (const char* side : {"-journal", "-wal", "-shm"}) {
      if (file.ends_with(side)) work = file.substr(0, file.size() - std::strlen(side));
    }
    if (file == work) {
      if (DeleteIfUnheld(folder / base::Utf8Path(file))) removed = work;
    } else if (work == removed) {
      ::DeleteFileW((folder / base::Utf8Path(file)).c_str());
    }
  }
}

// Gives the new file `to` the permissions of the old one at `from` (its
// DACL, whether set on it or inherited from the folder): a list the manager
// made readable only to the counters' users stays so. False when the old
// file has permissions the new one could not be given; true when there is
// none to give (nothing there, or a share that keeps none).
bool KeepPermissions(const std::wstring& from, const std::wstring& to) {
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (::GetNamedSecurityInfoW(from.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS) {
    return true;
  }
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  ::GetSecurityDescriptorControl(descriptor, &control, &revision);
  const SECURITY_INFORMATION what =
      DACL_SECURITY_INFORMATION |
      ((control & SE_DACL_PROTECTED) != 0 ? PROTECTED_DACL_SECURITY_INFORMATION
                                          : UNPROTECTED_DACL_SECURITY_INFORMATION);
  std::wstring target = to;
  const bool kept = ::SetNamedSecurityInfoW(target.data(), SE_FILE_OBJECT, what, nullptr, nullptr,
                                            dacl, nullptr) == ERROR_SUCCESS;
  ::LocalFree(descriptor);
  return kept;
}

// Moves `from` over `to`, retried while a window holds the old file for a
// moment (it lets go of it once its search is answered).
DWORD Replace(const std::wstring& from, const std::wstring& to) {
  DWORD error = ERROR_SUCCESS;
  for (int attempt = 0; attempt < kReplaceAttempts; ++attempt) {
    if (attempt > 0) ::Sleep(kReplaceWaitMs);
    if (::MoveFileExW(from.c_str(), to.c_str(),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0) {
      return ERROR_SUCCESS;
    }
    error = ::GetLastError();
    if (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED &&
        error != ERROR_LOCK_VIOLATION && error != ERROR_USER_MAPPED_FILE) {
      break;
    }
  }
  return error;
}

}  // namespace

std::string WorkFolderPrefix(const std::string& name) {
  return "." + name + ".import-" + HostName() + "-";
}

ProductWriter::ProductWriter(const std::string& target) : target_(target) {
  const std::filesystem::path file = base::Utf8Path(target);
  const DWORD attributes = ::GetFileAttributesW(file.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    Fail(product_db::kErrInvalidPath,
         "'" + target + "' is a folder, not a price list: give --into the path of a price list");
  }
  const std::string name = base::Utf8String(file.filename());
  const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
  RemoveLeftovers(folder, name);
  std::random_device random;
  const std::string prefix = WorkFolderPrefix(name) + std::to_string(::GetCurrentProcessId()) + "-";
  DWORD error = ERROR_FILE_EXISTS;
  for (int attempt = 0; attempt < 100 && error == ERROR_FILE_EXISTS; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%08x", random());
    const std::filesystem::path candidate = folder / base::Utf8Path(prefix + suffix);
    const HANDLE made = ::CreateFileW(candidate.c_str(), SYNCHRONIZE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (made != INVALID_HANDLE_VALUE) {
      hold_ = made;
      work_path_ = base::Utf8String(candidate);
      error = ERROR_SUCCESS;
    } else {
      error = ::GetLastError();
    }
  }
  if (error != ERROR_SUCCESS) {
    Fail(error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT
             ? product_db::kErrNoWritePermission
             : kErrDiskIo,
         "Cannot write in the folder '" + base::Utf8String(folder) + "'.");
  }
  try {
    StartDatabase(work_path_);
  } catch (...) {
    Discard();
    throw;
  }
}

void ProductWriter::Discard() {
  DropDatabase();
  if (!work_path_.empty()) ::DeleteFileW(Wide(work_path_).c_str());
  work_path_.clear();
  LetGo();
}

void ProductWriter::LetGo() {
  if (hold_ != nullptr) ::CloseHandle(static_cast<HANDLE>(hold_));
  hold_ = nullptr;
}

ProductWriter::~ProductWriter() {
  if (!committed_) Discard();
}

void ProductWriter::Commit() {
  FinishDatabase();
  const std::wstring work = Wide(work_path_);
  const HANDLE written = ::CreateFileW(work.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  const bool synced = written != INVALID_HANDLE_VALUE && ::FlushFileBuffers(written) != 0;
  if (written != INVALID_HANDLE_VALUE) ::CloseHandle(written);
  if (!synced)
    Fail(kErrDiskIo, "Cannot write the new price list for '" + target_ + "' to the disk.");
  const std::wstring target = Wide(target_);
  if (!KeepPermissions(target, work)) {
    Fail(product_db::kErrNoPermission,
         "Cannot give the new price list the permissions of '" + target_ + "'.");
  }
  const DWORD error = Replace(work, target);
  if (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION ||
      error == ERROR_LOCK_VIOLATION) {
    Fail(product_db::kErrNoWritePermission,
         "Cannot put the new price list in place at '" + target_ +
             "': it is read-only, or a program other than Corvanta Product Search holds it open. "
             "Close that program and import again.");
  }
  if (error != ERROR_SUCCESS) {
    Fail(kErrDiskIo, "Cannot put the new price list in place at '" + target_ + "' (Windows error " +
                         std::to_string(error) + ").");
  }
  committed_ = true;
  work_path_.clear();
  LetGo();
}

}  // namespace price_list
