/*
 * Decides whether a value matches a LIKE pattern as a whole, ignoring case, by a plain search
 * rather than the engine's matcher. Both strings are decoded from UTF-8 and case-folded into code
 * points. Elements then parses the folded pattern into runs, single characters, digits and
 * character sets, and gives up on a malformed one. Brute walks pattern elements against value
 * characters, with a memo keyed by the pair of positions, and uses Accepts for every element
 * except a run. BruteLike ties these together with a fresh memo for each call.
 */
#include "tests/support/brute_like.h"

#include <map>
#include <vector>

#include "text/text_fold.h"

namespace test_support {

namespace {

// Each character is folded here, in the pattern as well as the value, so set bounds and literals
// are compared after the same fold; i advances by the byte length DecodeUtf8 reports.
std::vector<char32_t> Characters(std::string_view text) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < text.size();) {
    const text::Utf8Char c = text::DecodeUtf8(text, i);
    out.push_back(text::FoldCodePoint(c.code_point));
    i += c.length;
  }
  return out;
}

// One element of a pattern as the rules describe it: "any run", "one
// character", "one digit", or a set of characters (possibly negated).
struct Element {
  // A run is handled by Brute alone. Set entries are inclusive ranges, and a lone character is
  // stored as a range from itself to itself.
  enum { kRun, kOne, kDigit, kSet } kind;
  bool negated = false;
  std::vector<std::pair<char32_t, char32_t>> set{};
};

// nullopt for a malformed pattern: an unclosed '[' or a descending range.
std::optional<std::vector<Element>> Elements(const std::vector<char32_t>& p) {
  std::vector<Element> out;
  for (std::size_t i = 0; i < p.size(); ++i) {
    if (p[i] == U'*') {
      out.push_back({Element::kRun});
    } else if (p[i] == U'?') {
      out.push_back({Element::kOne});
    } else if (p[i] == U'#') {
      out.push_back({Element::kDigit});
    } else if (p[i] == U'[') {
      // The set ends at the first ']' after the '[', so a ']' can never be a member of a set.
      std::size_t j = i + 1;
      while (j < p.size() && p[j] != U']') ++j;
      if (j == p.size()) return std::nullopt;
      std::vector<char32_t> inside(p.begin() + static_cast<long>(i) + 1,
                                   p.begin() + static_cast<long>(j));
      i = j;
      // For example, "a[]b" parses to two elements and matches "ab".
      if (inside.empty()) continue;  // "[]" stands for nothing
      Element e{Element::kSet};
      std::size_t k = 0;
      // '!' negates only when something follows it, so "[!]" is a set holding '!' itself.
      if (inside.size() >= 2 && inside[0] == U'!') {
        e.negated = true;
        k = 1;
      }
      while (k < inside.size()) {
        // A range needs a character after the '-': "[a-c]" is a to c, while "[a-]" and "[-a]" are
        // each the two characters 'a' and '-'.
        const bool range = k + 2 < inside.size() && inside[k + 1] == U'-';
        if (range) {
          // "[c-a]" makes the whole pattern malformed; "[a-a]" is allowed.
          if (inside[k + 2] < inside[k]) return std::nullopt;
          e.set.push_back({inside[k], inside[k + 2]});
          k += 3;
        } else {
          e.set.push_back({inside[k], inside[k]});
          k += 1;
        }
      }
      out.push_back(e);
    } else {
      // Any other character, '%', '_' and a lone ']' included, is a one-member set that matches
      // only itself.
      out.push_back({Element::kSet, false, {{p[i], p[i]}}});
    }
  }
  return out;
}

// Returns false for a run, which Brute never passes here. For a set, 'in' is true when any range
// holds c, and comparing it with 'negated' flips the answer: "[!0-9]" accepts 'a'.
bool Accepts(const Element& e, char32_t c) {
  switch (e.kind) {
    case Element::kOne:
      return true;
    case Element::kDigit:
      return c >= U'0' && c <= U'9';
    case Element::kSet: {
      bool in = false;
      for (const auto& [low, high] : e.set) in = in || (c >= low && c <= high);
      return in != e.negated;
    }
    case Element::kRun:
      break;
  }
  return false;
}

// Plain recursion over (element, character) with a memo.
bool Brute(const std::vector<Element>& p, const std::vector<char32_t>& v, std::size_t i,
           std::size_t j, std::map<std::pair<std::size_t, std::size_t>, bool>& memo) {
  // The match counts only when the pattern and the value run out together, which makes it a
  // whole-value match.
  if (i == p.size()) return j == v.size();
  const auto key = std::make_pair(i, j);
  // With the memo each (element, position) pair is worked out once, so repeated runs such as "***"
  // stay polynomial.
  if (const auto it = memo.find(key); it != memo.end()) return it->second;
  bool result = false;
  if (p[i].kind == Element::kRun) {
    // A run tries every length from none to the rest of the value. For "a*" against "ab", the run
    // at j=1 fails with k=1 and succeeds with k=2.
    for (std::size_t k = j; k <= v.size() && !result; ++k) result = Brute(p, v, i + 1, k, memo);
  } else {
    // Any element other than a run needs a character left to consume.
    result = j < v.size() && Accepts(p[i], v[j]) && Brute(p, v, i + 1, j + 1, memo);
  }
  memo[key] = result;
  return result;
}

}  // namespace

std::optional<bool> BruteLike(std::string_view pattern, std::string_view value) {
  const auto elements = Elements(Characters(pattern));
  if (!elements) return std::nullopt;
  std::map<std::pair<std::size_t, std::size_t>, bool> memo;
  return Brute(*elements, Characters(value), 0, 0, memo);
}

}  // namespace test_support
