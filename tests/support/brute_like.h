#pragma once

#include <optional>
#include <string_view>

// The dialect's LIKE matching written on its own, straight from its rules
// (product_db/like_pattern.h), as plainly as possible: a recursion over
// pattern elements and characters. The oracle the engine's matcher is
// checked against, by tests and by the fuzz target.
namespace test_support {

// Whether `value` matches `pattern` as a whole, ignoring case; nullopt for a
// malformed pattern (an unclosed '[', a descending range).
std::optional<bool> BruteLike(std::string_view pattern, std::string_view value);

}  // namespace test_support
