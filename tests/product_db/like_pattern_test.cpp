/*
 * Checks product_db::LikePattern by folding each value with text::FoldCase and matching it against
 * a pattern compiled as written. Check runs tables of patterns, each with values that must match
 * and values that must not. The tests cover the dialect's own examples, whole-value matching with
 * case and accents, characters taken literally, malformed patterns that must throw PatternError,
 * bytes that are not valid UTF-8, and heavy star backtracking.
 */
#include "product_db/like_pattern.h"

#include <gtest/gtest.h>

#include "text/text_fold.h"

namespace {

// Only the value is folded here, so a case such as "AB12*" matching "ab12-x" shows that
// LikePattern deals with the pattern's own case.
bool Like(const std::string& value, const std::string& pattern) {
  return product_db::LikePattern(pattern).Matches(text::FoldCase(value));
}

// Either list may be empty, as for "*", which has no value that fails.
struct Case {
  const char* pattern;
  std::vector<const char*> matches;
  std::vector<const char*> does_not_match;
};

// EXPECT_ rather than ASSERT_ keeps every case running after one fails, and each message names
// both the value and the pattern.
void Check(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    for (const char* v : c.matches) EXPECT_TRUE(Like(v, c.pattern)) << v << " LIKE " << c.pattern;
    for (const char* v : c.does_not_match) {
      EXPECT_FALSE(Like(v, c.pattern)) << v << " NOT LIKE " << c.pattern;
    }
  }
}

TEST(LikePattern, TheDialectsDocumentedExamples) {
  Check({
      {"a*a", {"aa", "aBa", "aBBBa"}, {"aBC"}},
      {"*ab*", {"abc", "AABB", "Xab"}, {"aZb", "bac"}},
      {"a[*]a", {"a*a"}, {"aaa"}},
      {"ab*", {"abcdefg", "abc"}, {"cab", "aab"}},
      {"a?a", {"aaa", "a3a", "aBa"}, {"aBBBa"}},
      {"a#a", {"a0a", "a1a", "a2a"}, {"aaa", "a10a"}},
      {"[a-z]", {"f", "p", "j"}, {"2", "&"}},
      {"[!a-z]", {"9", "&", "%"}, {"b", "a"}},
      {"[!0-9]", {"A", "a", "&", "~"}, {"0", "1", "9"}},
      {"a[!b-m]#", {"An9", "az0", "a99"}, {"abc", "aj0"}},
  });
}

// A pattern must cover the whole value: "abc" fails on "abc " and " abc", and "*m8" fails on "M8
// bolt" because nothing may follow the 8.
TEST(LikePattern, WholeValueCaseAndAccents) {
  Check({
      {"AB12*", {"AB12", "ab12-x", "Ab12 9"}, {"XAB12", "AB1", ""}},
      {"*écrou*", {"Écrou M8", "HEX ÉCROU", "écrou"}, {"ecrou", "ÉCRO"}},
      {"abc", {"ABC"}, {"abc ", " abc"}},  // blanks are characters
      {"[a-z]", {"F"}, {"é"}},
      {"[à-ý]", {"É", "é"}, {"e"}},
      {"*", {"", "anything"}, {}},
      {"**", {""}, {}},
      {"", {""}, {"a"}},
      {"*m8", {"Bolt M8"}, {"M8 bolt"}},
  });
}

// %, _ and backslash are plain characters here, and inside brackets ?, # and [ are literal; "a[]b"
// matches "ab", so an empty bracket matches no character at all.
TEST(LikePattern, LiteralCharactersAndBrackets) {
  Check({
      {"100%", {"100%"}, {"100", "1000"}},
      {"a_b", {"a_b"}, {"axb"}},
      {"a\\b", {"a\\b"}, {"ab"}},
      {"a]b", {"a]b"}, {}},
      {"!a", {"!a"}, {"a"}},
      {"[?][#][[]", {"?#["}, {"a1["}},
      {"a[]b", {"ab"}, {"a]b", "axb"}},
      {"[-x]", {"-", "x"}, {"y"}},
      {"[x-]", {"-", "X"}, {"y"}},
      {"[!-x]", {"y"}, {"-", "x"}},
      {"[!]", {"!"}, {"a"}},
      {"[a-cx-z0-9]", {"B", "y", "5"}, {"d", "-"}},
      {"O'Brien*", {"o'brien & sons"}, {"OBrien"}},
  });
}

// An unclosed bracket, or a range whose ends are reversed such as z-a, is rejected when the
// LikePattern is built rather than when it is matched.
TEST(LikePattern, RefusesMalformedPatterns) {
  for (const char* pattern : {"a[bc", "[", "ab[*", "[z-a]", "x[9-0]y"}) {
    EXPECT_THROW(product_db::LikePattern{pattern}, product_db::PatternError) << pattern;
  }
}

// A byte outside valid UTF-8 counts as one character of its own: "?" matches "\xFF", but
// "\xC3\xA9\xA9" is é followed by a lone byte, which makes two characters.
TEST(LikePattern, DamagedBytesMatchOnlyThemselvesOrWildcards) {
  Check({
      {"*\xA9*", {"x\xA9y"}, {"é"}},  // a lone continuation byte is not part of é
      {"?", {"\xFF"}, {"\xC3\xA9\xA9"}},
      {"a*", {"a\xC3"}, {}},
  });
}

// With 5000 letters and eight stars, trying every placement of the stars would not finish in time;
// the test passes only if the matcher avoids that.
TEST(LikePattern, StarsBacktrackWithoutBlowingUp) {
  const std::string value(5000, 'a');
  EXPECT_FALSE(Like(value, "*a*a*a*a*a*a*a*a*b"));
  EXPECT_TRUE(Like(value + "b", "*a*a*a*a*a*a*a*a*b"));
}

}  // namespace
