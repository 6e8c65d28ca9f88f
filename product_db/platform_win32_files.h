#pragma once

// clang-format off
#include <windows.h>
// clang-format on

#include <cstdint>
#include <string>

// What the engine's two Windows files (platform_win32.cpp, the files; and
// reader_vfs_win32.cpp, SQLite's reads of them) share.
namespace product_db::platform::win32 {

// Every handle on the price list lets other programs read, write, rename and
// delete it: Windows refuses to replace a file that a handle without
// FILE_SHARE_DELETE holds, and a window open at the counter must never stop
// the manager's import (or a copy over the file) from putting a new list in
// its place.
inline constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

std::wstring Wide(const std::string& path);

// The file's index on its volume (FileInternalInformation): what
// GetFileInformationByHandle gives as nFileIndexHigh/Low, without also
// asking for the volume's serial number, which costs a search far more than
// the rest of its look at the file (half a millisecond under Wine).
bool FileIndex(HANDLE handle, std::uint64_t& index);

}  // namespace product_db::platform::win32
