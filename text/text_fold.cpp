/*
 * Folds the case of UTF-8 text one character at a time: DecodeUtf8 turns bytes into code points,
 * with a malformed byte becoming kInvalidByteBase plus that byte; FoldCodePoint maps the code
 * point; AppendUtf8 writes it back, restoring a malformed byte raw. Code points below 0x250 are
 * folded through kDirect, which is built once from the same runs that FoldByRuns searches for the
 * rest, so both paths agree. CaseVariants inverts those runs to list every character that folds to
 * a given one.
 */
#include "text/text_fold.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace text {

namespace {

// Inside first..last, every stride-th code point counted from first folds to itself plus delta;
// the others in the range fold to themselves.
struct FoldRun {
  char32_t first;
  char32_t last;
  std::int32_t delta;
  std::int32_t stride;
};

// Must be sorted by first: FoldByRuns checks only the last run starting at or before a code point.
constexpr FoldRun kFoldRuns[] = {
#include "text/case_fold_table.inc"
};

// Latin-1 and its neighbours are most of what a price list holds: a direct
// table for them, the run table for the rest.
constexpr std::size_t kDirectSize = 0x250;

std::array<char32_t, kDirectSize> BuildDirectTable();
const std::array<char32_t, kDirectSize> kDirect = BuildDirectTable();

char32_t FoldByRuns(char32_t c) {
  const FoldRun* end = std::end(kFoldRuns);
  const FoldRun* run =
      std::upper_bound(std::begin(kFoldRuns), end, c,
                       [](char32_t value, const FoldRun& r) { return value < r.first; });
  // No run starts at or below c, so c has no folded form.
  if (run == std::begin(kFoldRuns)) return c;
  --run;
  // For an illustrative run with first 0x100, stride 2 and delta 1, 0x102 folds to 0x103, while
  // 0x103 sits at an odd offset and stays as it is.
  if (c > run->last || (c - run->first) % static_cast<char32_t>(run->stride) != 0) return c;
  // delta may be negative, so the sum is taken in 64 bits.
  return static_cast<char32_t>(static_cast<std::int64_t>(c) + run->delta);
}

std::array<char32_t, kDirectSize> BuildDirectTable() {
  std::array<char32_t, kDirectSize> table{};
  for (char32_t c = 0; c < kDirectSize; ++c) {
    // ASCII capitals are shifted here, so 'A' (0x41) becomes 'a' (0x61); every other entry comes
    // from the runs.
    table[c] = (c >= U'A' && c <= U'Z') ? c + 32 : FoldByRuns(c);
  }
  return table;
}

bool IsContinuation(unsigned char byte) { return (byte & 0xC0U) == 0x80U; }

}  // namespace

Utf8Char DecodeUtf8(std::string_view text, std::size_t position) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[position + i]); };
  const unsigned char lead = byte(0);
  // The marker keeps only the lead byte (length 1), so a scan resumes at the next byte.
  const Utf8Char invalid{kInvalidByteBase + lead, 1};
  if (lead < 0x80U) return {lead, 1};
  std::size_t length = 0;
  char32_t value = 0;
  char32_t minimum = 0;
  // C3 A9 decodes as (0x03 << 6) | 0x29 = 0xE9, 'é'; C0 and C1 fall outside every range and are
  // never leads.
  if (lead >= 0xC2U && lead <= 0xDFU) {
    length = 2, value = lead & 0x1FU, minimum = 0x80;
  } else if (lead >= 0xE0U && lead <= 0xEFU) {
    length = 3, value = lead & 0x0FU, minimum = 0x800;
  } else if (lead >= 0xF0U && lead <= 0xF4U) {
    length = 4, value = lead & 0x07U, minimum = 0x10000;
  } else {
    return invalid;
  }
  if (position + length > text.size()) return invalid;
  for (std::size_t i = 1; i < length; ++i) {
    if (!IsContinuation(byte(i))) return invalid;
    value = (value << 6U) | (byte(i) & 0x3FU);
  }
  // Rejects overlong forms, values past Unicode and surrogates, which keeps decoded values apart
  // from the 0xDC80..0xDCFF markers.
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return invalid;
  return {value, length};
}

std::size_t CountCharacters(std::string_view text) {
  std::size_t count = 0;
  // Each step advances at least one byte, so the loop ends even on damaged text.
  for (std::size_t i = 0; i < text.size(); i += DecodeUtf8(text, i).length) ++count;
  return count;
}

char32_t FoldCodePoint(char32_t code_point) {
  if (code_point < kDirectSize) return kDirect[code_point];
  // Markers of malformed bytes never fold.
  if (code_point >= kInvalidByteBase && code_point <= kInvalidByteBase + 0xFF) return code_point;
  return FoldByRuns(code_point);
}

std::vector<char32_t> CaseVariants(char32_t folded) {
  std::vector<char32_t> variants{folded};
  // ASCII capitals are added here because the direct table, not the runs, maps them.
  if (folded >= U'a' && folded <= U'z') variants.push_back(folded - 32);
  for (const FoldRun& run : kFoldRuns) {
    const std::int64_t from = static_cast<std::int64_t>(folded) - run.delta;
    // folded - delta is a source only when it lies on the run's stride.
    if (from < run.first || from > run.last || (from - run.first) % run.stride != 0) continue;
    variants.push_back(static_cast<char32_t>(from));
  }
  std::sort(variants.begin(), variants.end());
  return variants;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c >= kInvalidByteBase + 0x80 && c <= kInvalidByteBase + 0xFF) {
    out.push_back(static_cast<char>(c - kInvalidByteBase));  // the damaged byte, as it was
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string AsciiLower(std::string text) {
  for (char& c : text) c = AsciiLower(c);
  return text;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return AsciiLower(x) == AsciiLower(y);
         });
}

void AppendFoldCase(std::string& out, std::string_view text) {
  // A folded character takes at most half as many bytes again as the
  // original (two bytes can become three), so room is made once and filled
  // through a pointer: this runs over every value of a price list.
  const std::size_t start = out.size();
  out.resize(start + text.size() + text.size() / 2 + 4);
  char* to = out.data() + start;
  std::size_t i = 0;
  // A separate string, so out is never reallocated while `to` points into it.
  std::string scratch;
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80U) {  // the common case: one ASCII byte
      *to++ = static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte + 32 : byte);
      ++i;
      continue;
    }
    const Utf8Char c = DecodeUtf8(text, i);
    scratch.clear();
    AppendUtf8(scratch, FoldCodePoint(c.code_point));
    for (const char b : scratch) *to++ = b;
    i += c.length;
  }
  // Trims the spare room down to the bytes actually written.
  out.resize(static_cast<std::size_t>(to - out.data()));
}

std::string FoldCase(std::string_view text) {
  std::string folded;
  AppendFoldCase(folded, text);
  return folded;
}

bool IsAscii(std::string_view text) {
  // One OR over all the bytes: the compiler does it many bytes at a time.
  unsigned char high = 0;
  for (const char c : text) high |= static_cast<unsigned char>(c);
  return high < 0x80U;
}

}  // namespace text
