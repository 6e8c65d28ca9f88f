#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// Little-endian integers in the binary formats' bytes (zip, compound files,
// BIFF records). Each reader checks its own bounds first: these only read.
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

}  // namespace price_list
