#pragma once

#include <string>
#include <string_view>

// Windows-1252, the Western European code page spreadsheet programs and
// older workbooks (Excel 5/95) save text in, as UTF-8.
namespace text {

// Every byte is a character: 0x80-0x9F the code page's (the euro sign, curly
// quotes...), the five it leaves undefined the C1 control of the same value,
// as browsers read them; the rest Latin-1's.
std::string FromWindows1252(std::string_view bytes);

}  // namespace text
