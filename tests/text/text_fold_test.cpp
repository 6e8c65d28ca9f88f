/*
 * Checks text case folding and UTF-8 decoding. Upper and lower case fold to the same text across
 * several scripts while accents stay distinct, invalid bytes come back unchanged, folded strings
 * sort by byte, and each invalid byte counts as a character of its own.
 */
#include "text/text_fold.h"

#include <gtest/gtest.h>

namespace {

using text::FoldCase;

TEST(FoldCase, UpperAndLowerMeetAccentsStay) {
  // 'same' says whether FoldCase maps both strings to identical bytes.
  const struct {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"AB-12", "ab-12", true},           {"ÉCROU", "écrou", true},     {"ÉCROU", "ecrou", false},
      {"Straße", "STRASSE", false},  // no one-to-many folds
      {"ÅÄÖ ØÆ Ñ Ç", "åäö øæ ñ ç", true}, {"ΣΊΣΥΦΟΣ", "σίσυφοσ", true}, {"ς", "Σ", true},
      {"ПРИВЕТ", "привет", true},         {"\u212A", "k", true},  // the Kelvin sign is a K
      {"%_\\[]*?#", "%_\\[]*?#", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FoldCase(c.a) == FoldCase(c.b), c.same) << c.a << " / " << c.b;
  }
}

TEST(FoldCase, KeepsDamagedBytesAsTheyAre) {
  // The invalid sequences after "AB" come back byte for byte; only the letters before them are
  // lowered.
  const std::string damaged = "AB\xC3\x28\xFF\xE2\x82";
  EXPECT_EQ(FoldCase(damaged), "ab\xC3\x28\xFF\xE2\x82");
}

TEST(FoldCase, FoldedBytesSortLikeFoldedCharacters) {
  // Punctuation and digits before letters, as their codes are.
  EXPECT_LT(FoldCase("AB-1"), FoldCase("ab1"));
  // Once folded, "zz" sorts before "é", whose multibyte encoding starts above every ASCII byte.
  EXPECT_LT(FoldCase("Zz"), FoldCase("é"));
  // Unfolded, 'B' sorts before 'a'; folded, "a" sorts before "b".
  EXPECT_LT(FoldCase("a"), FoldCase("B"));
}

TEST(DecodeUtf8, ReadsEachDamagedByteAsOneCharacter) {
  EXPECT_EQ(text::CountCharacters("é€𝄞a"), 4U);
  EXPECT_EQ(text::CountCharacters("\xE2\x82"), 2U);      // cut short
  EXPECT_EQ(text::CountCharacters("\xC0\x80"), 2U);      // overlong
  EXPECT_EQ(text::CountCharacters("\xED\xA0\x80"), 3U);  // a surrogate
}

}  // namespace
