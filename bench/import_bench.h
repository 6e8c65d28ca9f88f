#pragma once

#include <cstdint>
#include <string>

namespace bench {

struct ImportSetup {
  std::string tool;  // the real corvanta-import
  std::string data;  // the benchmark's folder, for scratch files
  std::string csv;   // the catalog as CSV
  std::string list;  // the catalog's own Products.mdb
  std::uint64_t rows;
};

// The import's section of the report (its lines, checks and figures).
void ImportFigures(const ImportSetup& setup);

}  // namespace bench
