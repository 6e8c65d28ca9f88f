/*
 * Compiles a LIKE-style pattern (`*`, `?`, `#` and bracket classes with `!` and ranges) into
 * tokens whose characters are case-folded. It then sorts the pattern into exact, prefix, suffix,
 * contains or general. Matches expects an already folded value. The four simple shapes compare
 * bytes against literal_, and only the general shape decodes the value and walks the tokens.
 * RequiredLiteral gives literal_ for the simple shapes and nullopt for the general one.
 */
#include "product_db/like_pattern.h"

#include <algorithm>

#include "text/text_fold.h"

namespace product_db {

namespace {

std::vector<char32_t> DecodeAll(std::string_view text) {
  std::vector<char32_t> chars;
  chars.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const text::Utf8Char c = text::DecodeUtf8(text, i);
    chars.push_back(c.code_point);
    i += c.length;
  }
  return chars;
}

// ChooseShape treats a token holding such a code point as non-literal, which ends the leading
// literal and forces the general shape.
bool IsInvalidByte(char32_t c) {
  return c >= text::kInvalidByteBase && c <= text::kInvalidByteBase + 0xFF;
}

}  // namespace

LikePattern::LikePattern(std::string_view pattern) {
  const std::vector<char32_t> chars = DecodeAll(pattern);
  for (std::size_t i = 0; i < chars.size(); ++i) {
    const char32_t c = chars[i];
    switch (c) {
      case U'*':
        // Runs of stars collapse into one, so "a**b" becomes a, *, b, which keeps MatchesGeneral's
        // backtracking short.
        if (tokens_.empty() || tokens_.back().kind != TokenKind::kStar) {
          tokens_.push_back({TokenKind::kStar});
        }
        break;
      case U'?':
        tokens_.push_back({TokenKind::kAny});
        break;
      case U'#':
        tokens_.push_back({TokenKind::kDigit});
        break;
      case U'[': {
        // A class runs to the first ']' after '[', so ']' cannot be a member.
        const auto close =
            std::find(chars.begin() + static_cast<std::ptrdiff_t>(i) + 1, chars.end(), U']');
        if (close == chars.end()) throw PatternError("Invalid pattern string: '[' without ']'");
        std::vector<char32_t> list(chars.begin() + static_cast<std::ptrdiff_t>(i) + 1, close);
        i = static_cast<std::size_t>(close - chars.begin());
        if (list.empty()) break;  // [] matches nothing and is ignored
        Token token{TokenKind::kClass};
        std::size_t k = 0;
        // A lone "!", as in "[!]", is a literal member, not a negation.
        if (list[0] == U'!' && list.size() > 1) {
          token.negated = true;
          k = 1;
        }
        for (; k < list.size(); ++k) {
          const char32_t low = text::FoldCodePoint(list[k]);
          // A '-' with no character after it stays literal: "[a-]" holds 'a' and '-'.
          if (k + 2 < list.size() && list[k + 1] == U'-') {
            const char32_t high = text::FoldCodePoint(list[k + 2]);
            // Bounds are compared after folding, so the test applies to the folded characters.
            if (high < low)
              throw PatternError("Invalid pattern string: descending range in '[...]'");
            token.ranges.push_back({low, high});
            k += 2;
          } else {
            token.ranges.push_back({low, low});
          }
        }
        tokens_.push_back(std::move(token));
        break;
      }
      default:
        tokens_.push_back({TokenKind::kChar, text::FoldCodePoint(c)});
    }
  }
  ChooseShape();
}

std::optional<std::string_view> LikePattern::RequiredLiteral() const {
  if (shape_ == Shape::kGeneral) return std::nullopt;
  return std::string_view(literal_);
}

// Collects leading_literal_ for every pattern before deciding the shape. "abc" is exact, "abc*" a
// prefix, "*abc" a suffix and "*abc*" contains. "a?c" stays general.
void LikePattern::ChooseShape() {
  for (const Token& token : tokens_) {
    if (token.kind != TokenKind::kChar || IsInvalidByte(token.c)) break;
    text::AppendUtf8(leading_literal_, token.c);
  }
  const auto is_star = [](const Token& t) { return t.kind == TokenKind::kStar; };
  const bool leading_star = !tokens_.empty() && is_star(tokens_.front());
  // The trailing star must be a different token from the leading one, so a lone "*" counts only as
  // leading.
  const bool trailing_star = tokens_.size() > (leading_star ? 1U : 0U) && is_star(tokens_.back());
  const auto first = tokens_.begin() + (leading_star ? 1 : 0);
  const auto last = tokens_.end() - (trailing_star ? 1 : 0);
  std::string literal;
  for (auto it = first; it != last; ++it) {
    if (it->kind != TokenKind::kChar || IsInvalidByte(it->c)) return;  // stays kGeneral
    text::AppendUtf8(literal, it->c);
  }
  literal_ = std::move(literal);
  if (leading_star) {
    // A lone "*" becomes contains with an empty literal, which every value matches. An empty
    // pattern is exact with an empty literal and matches only an empty value.
    shape_ = (trailing_star || tokens_.size() == 1) ? Shape::kContains : Shape::kSuffix;
  } else {
    shape_ = trailing_star ? Shape::kPrefix : Shape::kExact;
  }
}

bool LikePattern::Matches(std::string_view value) const {
  // Literal characters are whole UTF-8 sequences and UTF-8 is
  // self-synchronising, so on the folded bytes these tests agree with a
  // character-by-character match.
  switch (shape_) {
    case Shape::kExact:
      return value == literal_;
    case Shape::kPrefix:
      return value.starts_with(literal_);
    case Shape::kSuffix:
      return value.ends_with(literal_);
    case Shape::kContains:
      return value.find(literal_) != std::string_view::npos;
    case Shape::kGeneral:
      break;
  }
  return MatchesGeneral(value);
}

bool LikePattern::TokenMatches(const Token& token, char32_t c) {
  switch (token.kind) {
    case TokenKind::kAny:
      return true;
    case TokenKind::kDigit:
      return c >= U'0' && c <= U'9';
    case TokenKind::kChar:
      return c == token.c;
    case TokenKind::kClass: {
      const bool in = std::any_of(token.ranges.begin(), token.ranges.end(),
                                  [c](const Range& r) { return c >= r.low && c <= r.high; });
      return in != token.negated;
    }
    case TokenKind::kStar:
      break;
  }
  return false;
}

// "a*c" against "abbc": 'a' matches and the star is noted at v=1. Then 'c' fails on 'b' twice,
// each time giving the star one more character, until 'c' meets the last 'c'.
bool LikePattern::MatchesGeneral(std::string_view folded_value) const {
  const std::vector<char32_t> value = DecodeAll(folded_value);
  // Every token but * takes exactly one character, so on a mismatch it is
  // enough to go back to the last * and let it take one more character:
  // O(value x pattern) at worst, never exponential.
  std::size_t p = 0;
  std::size_t v = 0;
  // tokens_.size() marks that no star has been passed yet, so a mismatch before any star fails at
  // once.
  std::size_t star_p = tokens_.size();
  std::size_t star_v = 0;
  while (v < value.size()) {
    if (p < tokens_.size() && tokens_[p].kind == TokenKind::kStar) {
      star_p = p++;
      star_v = v;
    } else if (p < tokens_.size() && TokenMatches(tokens_[p], value[v])) {
      ++p;
      ++v;
    } else if (star_p < tokens_.size()) {
      p = star_p + 1;
      // The star takes one more character, and matching resumes at the token after it.
      v = ++star_v;
    } else {
      return false;
    }
  }
  while (p < tokens_.size() && tokens_[p].kind == TokenKind::kStar) ++p;
  return p == tokens_.size();
}

}  // namespace product_db
