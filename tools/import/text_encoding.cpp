/*
 * Converts source text to UTF-8. IsValidUtf8 walks the bytes with DecodeUtf8. ToUtf8 keeps text
 * that passes as it is and otherwise re-encodes every byte as a Windows-1252 character.
 */
#include "tools/import/text_encoding.h"

#include "product_db/text_fold.h"

namespace price_list {

namespace {

// Windows-1252 bytes 0x80-0x9F; the five it leaves undefined map to the C1
// control of the same value, as browsers do.
constexpr char32_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    const product_db::Utf8Char c = product_db::DecodeUtf8(bytes, i);
    // DecodeUtf8 gives a byte it cannot decode as a code point in the 256 values from
    // kInvalidByteBase; any such result makes the text invalid.
    if (c.code_point >= product_db::kInvalidByteBase &&
        c.code_point <= product_db::kInvalidByteBase + 0xFF) {
      return false;
    }
    i += c.length;
  }
  return true;
}

std::string ToUtf8(std::string bytes) {
  // The byte-order mark is removed before the check, so it never shows in the result.
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.erase(0, 3);
  if (IsValidUtf8(bytes)) return bytes;
  std::string text;
  // An eighth extra is reserved, since each byte from 0x80 up grows to two or three bytes in
  // UTF-8.
  text.reserve(bytes.size() + bytes.size() / 8);
  for (const char byte : bytes) {
    const auto b = static_cast<unsigned char>(byte);
    // Bytes from 0xA0 up keep their own value as the code point; only 0x80 to 0x9F go through the
    // table.
    const char32_t c = b < 0x80 ? b : b < 0xA0 ? kWindows1252High[b - 0x80] : b;
    product_db::AppendUtf8(text, c);
  }
  return text;
}

}  // namespace price_list
