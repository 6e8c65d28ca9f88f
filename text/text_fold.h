#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Case folding for the dialect's comparisons: upper and lower case meet,
// accents stay. "ÉCROU" and "écrou" fold to the same text; "ecrou" does not.
namespace text {

// One character of UTF-8 text. A byte that does not start a well-formed
// sequence is one character of its own, 0xDC00 + the byte, so damaged text
// is still compared and matched, byte for byte, and never read past its end.
struct Utf8Char {
  char32_t code_point;
  std::size_t length;  // bytes, 1 to 4
};

inline constexpr char32_t kInvalidByteBase = 0xDC00;

// The character that starts at `text[position]` (position < text.size()).
Utf8Char DecodeUtf8(std::string_view text, std::size_t position);

// The number of characters in `text`, counted as DecodeUtf8 counts them.
std::size_t CountCharacters(std::string_view text);

// The case-folded form of one character (a one-to-one, idempotent mapping).
char32_t FoldCodePoint(char32_t code_point);

// Every character that folds to `folded` (itself included), in code-point
// order: 'k' -> K, k and the Kelvin sign.
std::vector<char32_t> CaseVariants(char32_t folded);

// The case-folded text. Byte order of folded texts is the order of their
// folded characters, so folded texts sort with a plain byte comparison.
//   FoldCase("AB-12 Écrou") -> "ab-12 écrou"
std::string FoldCase(std::string_view text);
// The same, appended to `out`.
void AppendFoldCase(std::string& out, std::string_view text);

// Whether every byte of `text` is ASCII: such a text folds to its ASCII
// lowercase.
bool IsAscii(std::string_view text);

// Keywords, names and file extensions: ASCII letters ignore case, everything
// else must be equal.
inline char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }
std::string AsciiLower(std::string text);
// Eight bytes at once, their capital ASCII letters lowered (bytes past ASCII
// are left as they are): a byte is a capital when its top bit is clear and
// it lies between 'A' and 'Z'.
inline std::uint64_t AsciiLowerWord(std::uint64_t bytes) {
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
  constexpr std::uint64_t kTop = 0x8080808080808080ULL;
  const std::uint64_t low = bytes & kLow7;
  const std::uint64_t from_a = low + 0x3F3F3F3F3F3F3F3FULL;  // top bit set from 'A' (0x41) up
  const std::uint64_t past_z = low + 0x2525252525252525ULL;  // top bit set past 'Z' (0x5A)
  const std::uint64_t capital = from_a & ~past_z & ~bytes & kTop;
  return bytes | (capital >> 2U);  // 0x80 >> 2 is 0x20, the lowercase bit
}
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);

// Appends the UTF-8 form of a character (or the raw byte of an invalid one).
void AppendUtf8(std::string& out, char32_t code_point);

}  // namespace text
