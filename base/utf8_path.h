#pragma once

#include <filesystem>
#include <string>

// The program's paths are UTF-8 strings. std::filesystem reads a narrow
// string in the system's code page on Windows, so a path crosses into it and
// back only through these two (a folder named "Prix été" stays itself).
namespace base {

inline std::filesystem::path Utf8Path(const std::string& utf8) {
  return {std::u8string(utf8.begin(), utf8.end())};
}

inline std::string Utf8String(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return {text.begin(), text.end()};
}

}  // namespace base
