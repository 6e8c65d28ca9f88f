// corvanta-demo-catalog ROWS [--seed N]: a generated price list as CSV on
// standard output, the same for the same seed.
#include <cstdlib>
#include <iostream>
#include <string>

#include "tools/catalog/demo_catalog.h"

int main(int argc, char* argv[]) {
  if (argc != 2 && argc != 4) {
    std::cerr << "usage: corvanta-demo-catalog ROWS [--seed N] > catalog.csv\n";
    return 2;
  }
  char* end = nullptr;
  const unsigned long long rows = std::strtoull(argv[1], &end, 10);
  std::uint64_t seed = 2001;
  if (argc == 4) {
    if (std::string(argv[2]) != "--seed") {
      std::cerr << "corvanta-demo-catalog: unknown option " << argv[2] << "\n";
      return 2;
    }
    seed = std::strtoull(argv[3], nullptr, 10);
  }
  if (end == argv[1] || *end != '\0') {
    std::cerr << "corvanta-demo-catalog: ROWS must be a whole number\n";
    return 2;
  }
  std::ios::sync_with_stdio(false);
  demo_catalog::WriteCsv(std::cout, rows, seed);
  return std::cout.good() ? 0 : 1;
}
