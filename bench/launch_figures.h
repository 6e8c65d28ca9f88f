#pragma once

#include <cstdint>
#include <string>

#include "bench/engine_figures.h"

// Launch to first answer: the real program on an X server of its own,
// started, a search typed at once, Enter, until its rows are on the
// clipboard (bench/first_answer.sh).
namespace bench {

struct Launch {
  std::string program;  // the real corvanta-search
  std::string script;   // bench/first_answer.sh
  std::string folder;   // the catalog's
  std::string one_row;  // a folder with a one-row list
  std::string db_path;
  std::uint64_t rows = 0;
};

// Prints and checks: a part number against the same with a one-row list; two
// words of a description against SQLite's full read of the list; and the
// same two words on a cold morning (nothing in the page cache) against warm.
void LaunchFigures(const Launch& launch, const Table& table);

}  // namespace bench
