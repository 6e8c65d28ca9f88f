#pragma once

#include <string>
#include <string_view>

namespace price_list {

// The text of a source file as UTF-8, never guessed wrongly in silence.
//
// With no encoding named: a file starting with a byte-order mark is what the
// mark says (UTF-8, UTF-16 LE or BE); a file that is valid UTF-8 is UTF-8; a
// file with no UTF-8 sequence at all but single bytes above 0x7F is
// Windows-1252 (what spreadsheet programs on Western European desktops save);
// a file that is UTF-8 but for some bytes is refused (SourceError) naming the
// line and byte of the first bad one, since reading it whole as another
// encoding would turn every accented letter into two.
//   "\xEF\xBB\xBFPartNumber" -> "PartNumber"
//   "\xC9crou 5\x80"         -> "Écrou 5€"
//   "\xC3\x89crou \xC9"      -> refused: line 1, byte 8
//
// `encoding` names it instead: utf-8 (then it must all be), windows-1252, or
// any name the system knows (utf-16, iso-8859-1, ...: iconv's names on
// Linux, the code pages' names and numbers on Windows, encoding_converter.h).
// `found` (when given) is told the encoding read: "UTF-8", "UTF-16", ...
std::string ToUtf8(std::string bytes, const std::string& encoding = "",
                   std::string* found = nullptr);

}  // namespace price_list
