#pragma once

#include <cstdint>
#include <string>

#include "product_db/engine_errors.h"

namespace product_db {

// How much a whole-table read may bring into memory. A sound SQLite file
// cannot hold more text than this: every value costs at least one byte of
// the file, and the widest text a stored number turns into is under three
// times what it takes there. A damaged or hostile file whose pages are
// reached again and again (a loop in its tree) would otherwise grow the
// program without end; past the budget the read stops as a damaged file.
class ReadBudget {
 public:
  ReadBudget(std::uint64_t file_size, std::string path)
      : left_(4 * file_size + kSlack), path_(std::move(path)) {}

  // One value of `bytes` read (a missing value counts as none).
  void Spend(std::uint64_t bytes) {
    const std::uint64_t cost = bytes + 1;
    if (cost > left_) throw EngineError(kErrCorrupt, path_);
    left_ -= cost;
  }

 private:
  static constexpr std::uint64_t kSlack = std::uint64_t{64} * 1024;
  std::uint64_t left_;
  std::string path_;
};

}  // namespace product_db
