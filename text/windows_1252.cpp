/*
 * Decodes Windows-1252 to UTF-8 byte by byte, with the table covering 0x80-0x9F and every other
 * byte kept as its own code point.
 */
#include "text/windows_1252.h"

#include "text/text_fold.h"

namespace text {

namespace {

// Windows-1252 bytes 0x80-0x9F.
constexpr char32_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

}  // namespace

std::string FromWindows1252(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size() + bytes.size() / 8);
  for (const char byte : bytes) {
    const auto b = static_cast<unsigned char>(byte);
    // E.g. 0x80 indexes the table at 0, giving U+20AC; 0x41 and 0xE9 pass through unchanged.
    const char32_t c = b < 0x80 ? b : b < 0xA0 ? kWindows1252High[b - 0x80] : b;
    AppendUtf8(text, c);
  }
  return text;
}

}  // namespace text
