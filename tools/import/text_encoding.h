#pragma once

#include <string>
#include <string_view>

namespace price_list {

enum class SourceEncoding { kUtf8, kUtf8WithBom, kWindows1252 };

// The text of a source file as UTF-8. A leading UTF-8 byte-order mark is
// dropped; a file that is not valid UTF-8 is read as Windows-1252 (the
// encoding spreadsheet programs on Western European desktops save in) and
// converted.
//   "\xEF\xBB\xBFPartNumber" -> "PartNumber"        (kUtf8WithBom)
//   "\xC9crou 5\x80"         -> "Écrou 5€"          (kWindows1252)
std::string ToUtf8(std::string bytes, SourceEncoding* detected = nullptr);

bool IsValidUtf8(std::string_view bytes);

}  // namespace price_list
