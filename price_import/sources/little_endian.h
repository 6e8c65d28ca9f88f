#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "price_import/sources/source_error.h"

// Little-endian integers in the binary formats' bytes (zip, compound files,
// BIFF records, Access pages). Le16/Le32/Le64 only read: their callers have
// checked the bounds. The Checked ones check them: a value past the end is
// the file's damage, told as its `part` that cannot be read.
namespace price_list {

inline std::uint32_t Le16(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8U;
}

inline std::uint32_t Le32(std::string_view bytes, std::size_t at) {
  return Le16(bytes, at) | Le16(bytes, at + 2) << 16U;
}

inline std::uint64_t Le64(std::string_view bytes, std::size_t at) {
  return std::uint64_t{Le32(bytes, at)} | std::uint64_t{Le32(bytes, at + 4)} << 32U;
}

inline std::uint32_t CheckedLe16(std::string_view bytes, std::size_t at, const char* part) {
  if (at + 2 > bytes.size()) Unreadable(part);
  return Le16(bytes, at);
}

inline std::uint32_t CheckedLe32(std::string_view bytes, std::size_t at, const char* part) {
  if (at + 4 > bytes.size()) Unreadable(part);
  return Le32(bytes, at);
}

}  // namespace price_list
