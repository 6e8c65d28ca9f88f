#pragma once

#include <cstddef>
#include <string_view>

namespace product_db {

// The first place at or after `from` where `needle` stands in `text`, or
// npos. Looks at 16 bytes at a time (SSE2): a place is tried only where both
// the needle's first and its last byte are in position, so a scan over all
// folded descriptions runs at memory speed.
//   FindText("hex nut, brass nut", "nut", 0) -> 4
std::size_t FindText(std::string_view text, std::string_view needle, std::size_t from = 0);

// The same, ASCII letters in `text` matching either case: `needle` is ASCII
// with no capital letters (a folded literal). Finds what FindText would find
// in the text's ASCII-lowercased form, without making that copy.
//   FindTextIgnoringAsciiCase("Hex NUT, nut", "nut", 0) -> 4
std::size_t FindTextIgnoringAsciiCase(std::string_view text, std::string_view needle,
                                      std::size_t from = 0);

// The blocks that scan may look at, each to be tried on its own by the
// tests: 16 bytes (SSE2) on every x86-64, 32 (AVX2) when this processor has
// it, which FindTextIgnoringAsciiCase then uses.
enum class ScanWidth { k16, k32 };
bool HasScanWidth(ScanWidth width);
std::size_t FindTextIgnoringAsciiCase(std::string_view text, std::string_view needle,
                                      std::size_t from, ScanWidth width);

}  // namespace product_db
