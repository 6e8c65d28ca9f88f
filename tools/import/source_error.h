#pragma once

#include <stdexcept>

namespace price_list {

// A source file's own fault (a quote that never ends, a damaged sheet, no
// column for the part number...), said so that the user knows what to do.
class SourceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace price_list
