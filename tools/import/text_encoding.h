#pragma once

#include <string>
#include <string_view>

namespace price_list {

// The text of a source file as UTF-8. A leading UTF-8 byte-order mark is
// dropped; a file that is not valid UTF-8 is read as Windows-1252 (the
// encoding spreadsheet programs on Western European desktops save in) and
// converted.
//   "\xEF\xBB\xBFPartNumber" -> "PartNumber"
//   "\xC9crou 5\x80"         -> "Écrou 5€"
std::string ToUtf8(std::string bytes);

bool IsValidUtf8(std::string_view bytes);

}  // namespace price_list
