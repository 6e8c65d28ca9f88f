/*
 * Tests FindText and FindTextIgnoringAsciiCase, which return the offset of the first occurrence of
 * a needle at or after a start position, or npos when there is none. Fixed cases pin the edge
 * values. Randomized rounds compare FindText with memmem, and compare the case-insensitive search
 * with memmem run on a copy of the text that has A-Z lowered, in each scan width the processor
 * reports.
 */
#include "product_db/text_search.h"

#include <gtest/gtest.h>
#include <string.h>

#include <iterator>
#include <random>
#include <string>

namespace {

using product_db::FindText;
using product_db::FindTextIgnoringAsciiCase;
constexpr auto kNpos = std::string_view::npos;

TEST(FindText, FindsTheFirstPlaceAtOrAfterFrom) {
  const std::string text = "hex nut, brass nut, nutmeg";
  EXPECT_EQ(FindText(text, "nut"), 4U);
  EXPECT_EQ(FindText(text, "nut", 5), 15U);
  EXPECT_EQ(FindText(text, "nutmeg"), 20U);
  EXPECT_EQ(FindText(text, "g"), 25U);
  // An empty needle matches at `from` itself, even at the very end of the text, while a `from`
  // past the end gives npos.
  EXPECT_EQ(FindText(text, ""), 0U);
  EXPECT_EQ(FindText(text, "", text.size()), text.size());
  EXPECT_EQ(FindText(text, "bolt"), kNpos);
  EXPECT_EQ(FindText(text, "nut", text.size() + 1), kNpos);
  EXPECT_EQ(FindText("ab", "abc"), kNpos);
  const std::string zeros("a\0b\0nut", 7);
  // NULs are ordinary bytes: in "a\0b\0nut" the needle "\0nut" begins at the second NUL, offset 3.
  EXPECT_EQ(FindText(zeros, std::string_view("\0nut", 4)), 3U);
}

TEST(FindText, AgreesWithMemmemEverywhere) {
  std::mt19937 random(5);
  for (int round = 0; round < 3000; ++round) {
    // Texts of 0 to 79 bytes over only three letters make repeated and overlapping partial matches
    // common.
    std::string text(random() % 80, 'a');
    for (char& c : text) c = static_cast<char>('a' + random() % 3);
    std::string needle(1 + random() % 5, 'a');
    for (char& c : needle) c = static_cast<char>('a' + random() % 3);
    // `from` may equal text.size(), giving memmem an empty range, so searching past the last byte
    // is covered.
    const std::size_t from = text.empty() ? 0 : random() % (text.size() + 1);
    const void* hit = memmem(text.data() + from, text.size() - from, needle.data(), needle.size());
    const std::size_t expected =
        hit == nullptr ? kNpos
                       : static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
    ASSERT_EQ(FindText(text, needle, from), expected)
        << text << " / " << needle << " from " << from;
  }
}

TEST(FindTextIgnoringAsciiCase, FindsWhatFindTextFindsInTheLoweredText) {
  // Bytes next to the letters' cases in ASCII ('@' '[' '`' '{'), that differ
  // from a letter only in bit 0x20, and bytes past ASCII, among letters of
  // both cases: the oracle lowers the text first and uses memmem. Each block
  // size the processor has is tried, over texts a few blocks long.
  constexpr char kBytes[] = {'a', 'A', 'b', 'B', '@', '`', '[', '{', 'z', 'Z', ' ', '\xC3', '\xA9'};
  std::mt19937 random(11);
  for (int round = 0; round < 40000; ++round) {
    // Even rounds use 16-byte blocks and odd rounds 32-byte blocks; a width the processor lacks
    // skips its round rather than failing.
    const auto width = round % 2 == 0 ? product_db::ScanWidth::k16 : product_db::ScanWidth::k32;
    if (!product_db::HasScanWidth(width)) continue;
    std::string text(random() % 120, 'a');
    for (char& c : text) c = kBytes[random() % std::size(kBytes)];
    std::string needle(1 + random() % 4, 'a');
    for (char& c : needle) {
      c = kBytes[random() % std::size(kBytes)];
      // The needle is lowered because the oracle lowers only the text, so no needle with uppercase
      // letters is tried here.
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
    std::string lowered = text;
    for (char& c : lowered) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
    const std::size_t from = text.empty() ? 0 : random() % (text.size() + 1);
    const void* hit =
        memmem(lowered.data() + from, lowered.size() - from, needle.data(), needle.size());
    const std::size_t expected =
        hit == nullptr ? kNpos
                       : static_cast<std::size_t>(static_cast<const char*>(hit) - lowered.data());
    ASSERT_EQ(FindTextIgnoringAsciiCase(text, needle, from, width), expected)
        << text << " / " << needle << " from " << from << " in blocks of "
        << (width == product_db::ScanWidth::k16 ? 16 : 32);
  }
  // Called without a width: "NUT" at offset 4 matches "nut", and from 5 on the next match is the
  // lowercase "nut" at 9.
  EXPECT_EQ(FindTextIgnoringAsciiCase("Hex NUT, nut", "nut"), 4U);
  EXPECT_EQ(FindTextIgnoringAsciiCase("Hex NUT, nut", "nut", 5), 9U);
  EXPECT_EQ(FindTextIgnoringAsciiCase("Hex NUT", ""), 0U);
  EXPECT_EQ(FindTextIgnoringAsciiCase("Hex NUT", "nuts"), kNpos);
}

}  // namespace
