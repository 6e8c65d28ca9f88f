#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A record as a source's reader gives it: a row of a sheet or a text, or a
// record of an Access table, its cells in the source's order.
namespace price_list {

struct ReaderCell {
  // kPriced: a value with a price form of its own (a number a sheet shows
  // as "$1,234.50", whose price is "1234.50").
  enum class State : char { kNone = 0, kValue = 1, kProblem = 2, kPriced = 3 };
  State state = State::kNone;
  std::string text;     // the value, or for kProblem why there is none
  std::string price{};  // kPriced: the value in a price column
};

struct ReaderRecord {
  std::uint32_t number = 0;  // the record's or row's number in the source
  std::vector<ReaderCell> cells;
};

}  // namespace price_list
