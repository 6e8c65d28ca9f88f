#pragma once

#include <string>
#include <string_view>

// The system's own converter for the encodings text_encoding.cpp does not
// read itself: iconv on Linux (encoding_converter_iconv.cpp), Windows' code
// pages on Windows (encoding_converter_win32.cpp).
namespace price_list {

// `bytes` in `encoding` as UTF-8, a leading byte-order mark dropped. Raises
// SourceError for a name the system does not know, or bytes that are not
// text in it.
std::string ConvertToUtf8(std::string_view bytes, const std::string& encoding);

// "line 3, byte 57" for the byte at `at` (bytes counted from 1 from the
// file's start, `skipped` bytes of a byte-order mark before `bytes`).
std::string BytePlace(std::string_view bytes, std::size_t at, std::size_t skipped);

}  // namespace price_list
