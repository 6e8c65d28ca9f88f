// The dialect's LIKE matcher against the brute-force matcher written on its
// own from the dialect's rules (tests/support/brute_like.h): they must agree on every pattern and
// value, and on which patterns are malformed. The statement parser gets the same bytes as SQL and
// must never crash.
//
// Input: pattern bytes, a NUL byte, value bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "base/runtime_error.h"
#include "product_db/like_pattern.h"
#include "product_db/select_statement.h"
#include "tests/support/brute_like.h"
#include "text/text_fold.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  try {
    product_db::ParseSelect(input);
  } catch (const base::RuntimeError&) {
  }
  const std::size_t split = input.find('\0');
  const std::string_view pattern = input.substr(0, split);
  const std::string_view value =
      split == std::string_view::npos ? std::string_view() : input.substr(split + 1);
  if (pattern.size() > 200 || value.size() > 200) return 0;  // keeps the brute force quick

  const std::optional<bool> expected = test_support::BruteLike(pattern, value);
  std::optional<product_db::LikePattern> compiled;
  try {
    compiled.emplace(pattern);
  } catch (const product_db::PatternError&) {
  }
  if (compiled.has_value() != expected.has_value()) std::abort();  // disagree on malformed
  if (!compiled) return 0;
  if (compiled->Matches(text::FoldCase(value)) != *expected) std::abort();
  return 0;
}
