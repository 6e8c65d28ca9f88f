#pragma once

#include <cstdint>
#include <ostream>
#include <string>

namespace demo_catalog {

struct Product {
  std::string part_number;
  std::string d2i_reference;
  std::string list_price;
  std::string description;
};

// A realistic industrial price list, the same for the same seed on every
// machine: mixed-case part numbers with hyphens and digits (about 1 % of them
// repeated), prices as text ("12.50", a few "1,234.00" or "7.5"), descriptions
// of fittings, fasteners and valves with some French, German and Spanish
// words and a few rows in upper case.
class Generator {
 public:
  explicit Generator(std::uint64_t seed = 2001) : state_(seed) {}
  Product Next();

 private:
  std::uint64_t Random();
  std::size_t Below(std::size_t n) { return static_cast<std::size_t>(Random() % n); }
  bool Chance(unsigned percent_tenths) { return Below(1000) < percent_tenths; }
  template <std::size_t N>
  const char* Pick(const char* const (&choices)[N]) {
    return choices[Below(N)];
  }
  std::string PartNumber();

  std::uint64_t state_;
  std::string recent_part_;
};

// Writes `rows` products as CSV with a header row (RFC 4180 quoting).
void WriteCsv(std::ostream& out, std::uint64_t rows, std::uint64_t seed = 2001);

}  // namespace demo_catalog
