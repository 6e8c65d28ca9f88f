#pragma once

#include <stdexcept>
#include <string>

namespace price_list {

// A source file's own fault (a quote that never ends, a damaged sheet, no
// column for the part number...), said so that the user knows what to do.
class SourceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A file that is not what its format says: "it is damaged: <what>".
[[noreturn]] inline void Damaged(const std::string& what) {
  throw SourceError("it is damaged: " + what);
}

// A part of a binary file that runs past its end or points nowhere: "it is
// damaged: its <part> cannot be read".
[[noreturn]] inline void Unreadable(const std::string& part) {
  Damaged("its " + part + " cannot be read");
}

}  // namespace price_list
