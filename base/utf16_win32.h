#pragma once

#include <string>

// The program's text is UTF-8; Windows' own is UTF-16. Text crosses between
// them only here (on Windows).
namespace base {

std::wstring Utf16(const std::string& utf8);
std::string Utf8(const wchar_t* utf16, std::size_t length);
inline std::string Utf8(const std::wstring& utf16) { return Utf8(utf16.data(), utf16.size()); }

}  // namespace base
