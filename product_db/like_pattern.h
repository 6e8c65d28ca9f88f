#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// The dialect's LIKE patterns. The whole value must match the whole pattern,
// ignoring case (accents kept):
//   *      any run of characters, the empty run too   'ab*'    abc, ab        not cab
//   ?      exactly one character                      'a?a'    aBa, a3a       not aBBa
//   #      exactly one digit 0-9                      'a#a'    a0a            not a10a
//   [abc]  one character of the list                  '[a-c]x' Bx             not dx
//   [a-z]  one character in the range (folded ends)   '[a-z]'  F              not 2
//   [!a-z] one character not in the list or range     '[!0-9]' &              not 7
//   [*] [?] [#] [[]  the character itself (the only way to match these literally)
//   -      itself when first (after !) or last in a list: [-x] [x-] [!-x]
//   []     nothing: a[]b matches ab
//   [!]    the character !
// Everything else, % _ \ ] ! included, is itself. There is no way to put ] in a
// list. An unbalanced [ or a range whose folded ends descend ([z-a]) is refused.
namespace product_db {

class PatternError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class LikePattern {
 public:
  // Raises PatternError for a malformed pattern.
  explicit LikePattern(std::string_view pattern);

  // `folded_value` is text::FoldCase() of the value. NULL values never get here:
  // they match nothing.
  bool Matches(std::string_view folded_value) const;

  // Folded text every matching value contains ('*brass*', 'brass*', ...), for
  // a search that looks for it first; nullopt when the pattern has no such
  // plain literal.
  std::optional<std::string_view> RequiredLiteral() const;
  // The folded literal every matching value starts with ('AB12*' -> "ab12",
  // 'AB?2*' -> "ab", '*x' -> "").
  const std::string& LeadingLiteral() const { return leading_literal_; }

 private:
  enum class TokenKind { kStar, kAny, kDigit, kChar, kClass };
  struct Range {
    char32_t low;
    char32_t high;
  };
  struct Token {
    TokenKind kind;
    char32_t c = 0;               // kChar: the folded character
    bool negated = false;         // kClass
    std::vector<Range> ranges{};  // kClass: folded, single characters as low == high
  };
  // Patterns of literal characters and stars only are matched on the folded
  // bytes directly; the rest character by character.
  enum class Shape { kExact, kPrefix, kSuffix, kContains, kGeneral };

  static bool TokenMatches(const Token& token, char32_t c);
  void ChooseShape();
  bool MatchesGeneral(std::string_view folded_value) const;

  std::vector<Token> tokens_;
  Shape shape_ = Shape::kGeneral;
  std::string literal_;  // the folded literal of the fast shapes
  std::string leading_literal_;
};

// A pattern to be met by the value of one column of a row.
struct ColumnCondition {
  std::size_t column;
  LikePattern pattern;
};

}  // namespace product_db
