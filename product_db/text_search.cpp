#include "product_db/text_search.h"

#include <string.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// AVX2 is used where the processor has it (asked at run time), with GCC or
// Clang on x86-64.
#if defined(__x86_64__) && defined(__GNUC__)
#define CORVANTA_AVX2_SCAN 1
#include <immintrin.h>
#endif

namespace product_db {

std::size_t FindText(std::string_view text, std::string_view needle, std::size_t from) {
  const std::size_t n = text.size();
  const std::size_t k = needle.size();
  if (from > n || k > n - from) return std::string_view::npos;
  if (k == 0) return from;
  const char* const s = text.data();
  if (k == 1) {
    const void* hit = memchr(s + from, needle[0], n - from);
    return hit == nullptr ? std::string_view::npos
                          : static_cast<std::size_t>(static_cast<const char*>(hit) - s);
  }
  std::size_t i = from;
#if defined(__SSE2__)
  const __m128i first = _mm_set1_epi8(needle[0]);
  const __m128i last = _mm_set1_epi8(needle[k - 1]);
  for (; i + k - 1 + 16 <= n; i += 16) {
    const __m128i block_first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    const __m128i block_last = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + k - 1));
    auto mask = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_and_si128(_mm_cmpeq_epi8(first, block_first), _mm_cmpeq_epi8(last, block_last))));
    while (mask != 0) {
      const auto bit = static_cast<std::size_t>(__builtin_ctz(mask));
      if (memcmp(s + i + bit + 1, needle.data() + 1, k - 2) == 0) return i + bit;
      mask &= mask - 1;
    }
  }
#endif
  // The last few bytes (all of them without SSE2).
  return text.find(needle, i);
}

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }
bool IsLetter(char c) { return c >= 'a' && c <= 'z'; }

// Whether `needle` stands at `s`, the text's letters lowered.
bool SameIgnoringCase(const char* s, std::string_view needle) {
  for (std::size_t j = 0; j < needle.size(); ++j) {
    if (Lower(s[j]) != needle[j]) return false;
  }
  return true;
}

#if defined(__SSE2__)
// A capital letter is its small one with bit 0x20 off: setting that bit on
// the text's bytes where the needle has a letter finds both cases (and a
// few other bytes, which the full comparison then turns down).
char CaseBit(char c) { return static_cast<char>(IsLetter(c) ? 0x20 : 0); }

// The 16-byte blocks from `i` on: the place found, or npos with `i` moved
// past the blocks looked at.
std::size_t Scan16(const char* s, std::size_t n, std::string_view needle, std::size_t& i) {
  const std::size_t k = needle.size();
  const __m128i first = _mm_set1_epi8(needle[0]);
  const __m128i last = _mm_set1_epi8(needle[k - 1]);
  const __m128i first_bit = _mm_set1_epi8(CaseBit(needle[0]));
  const __m128i last_bit = _mm_set1_epi8(CaseBit(needle[k - 1]));
  for (; i + k - 1 + 16 <= n; i += 16) {
    const __m128i block_first =
        _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i)), first_bit);
    const __m128i block_last =
        _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + k - 1)), last_bit);
    auto mask = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_and_si128(_mm_cmpeq_epi8(first, block_first), _mm_cmpeq_epi8(last, block_last))));
    while (mask != 0) {
      const auto bit = static_cast<std::size_t>(__builtin_ctz(mask));
      if (SameIgnoringCase(s + i + bit, needle)) return i + bit;
      mask &= mask - 1;
    }
  }
  return std::string_view::npos;
}
#endif

#if defined(CORVANTA_AVX2_SCAN)
// The same, 32 bytes at a time, on processors with AVX2.
__attribute__((target("avx2"))) std::size_t Scan32(const char* s, std::size_t n,
                                                   std::string_view needle, std::size_t& i) {
  const std::size_t k = needle.size();
  const __m256i first = _mm256_set1_epi8(needle[0]);
  const __m256i last = _mm256_set1_epi8(needle[k - 1]);
  const __m256i first_bit = _mm256_set1_epi8(CaseBit(needle[0]));
  const __m256i last_bit = _mm256_set1_epi8(CaseBit(needle[k - 1]));
  for (; i + k - 1 + 32 <= n; i += 32) {
    const __m256i block_first =
        _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i)), first_bit);
    const __m256i block_last = _mm256_or_si256(
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i + k - 1)), last_bit);
    auto mask = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_and_si256(
        _mm256_cmpeq_epi8(first, block_first), _mm256_cmpeq_epi8(last, block_last))));
    while (mask != 0) {
      const auto bit = static_cast<std::size_t>(__builtin_ctz(mask));
      if (SameIgnoringCase(s + i + bit, needle)) return i + bit;
      mask &= mask - 1;
    }
  }
  return std::string_view::npos;
}
#endif

}  // namespace

bool HasScanWidth(ScanWidth width) {
#if defined(CORVANTA_AVX2_SCAN)
  static const bool kAvx2 = __builtin_cpu_supports("avx2") != 0;
  return width == ScanWidth::k16 || kAvx2;
#elif defined(__SSE2__)
  return width == ScanWidth::k16;
#else
  (void)width;
  return false;
#endif
}

std::size_t FindTextIgnoringAsciiCase(std::string_view text, std::string_view needle,
                                      std::size_t from) {
  static const ScanWidth kWidest = HasScanWidth(ScanWidth::k32) ? ScanWidth::k32 : ScanWidth::k16;
  return FindTextIgnoringAsciiCase(text, needle, from, kWidest);
}

std::size_t FindTextIgnoringAsciiCase(std::string_view text, std::string_view needle,
                                      std::size_t from, ScanWidth width) {
  const std::size_t n = text.size();
  const std::size_t k = needle.size();
  if (from > n || k > n - from) return std::string_view::npos;
  if (k == 0) return from;
  const char* const s = text.data();
  std::size_t i = from;
#if defined(CORVANTA_AVX2_SCAN)
  if (width == ScanWidth::k32 && HasScanWidth(ScanWidth::k32)) {
    if (const std::size_t at = Scan32(s, n, needle, i); at != std::string_view::npos) return at;
  }
#endif
#if defined(__SSE2__)
  if (const std::size_t at = Scan16(s, n, needle, i); at != std::string_view::npos) return at;
#else
  (void)width;
#endif
  // The last few bytes (all of them without SSE2).
  for (; i + k <= n; ++i) {
    if (SameIgnoringCase(s + i, needle)) return i;
  }
  return std::string_view::npos;
}

}  // namespace product_db
