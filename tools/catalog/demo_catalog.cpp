/*
 * Builds a reproducible demo price list as CSV. Generator keeps a splitmix64 state and the last
 * part number it made. Next() draws every field through Below, Chance and Pick in a fixed order,
 * so the same seed always gives the same rows. Adding, removing or reordering any draw changes
 * every later row for that seed. WriteCsv runs one generator per call and quotes each field
 * through CsvField.
 */
#include "tools/catalog/demo_catalog.h"

#include <cctype>
#include <cstdio>

namespace demo_catalog {

namespace {

const char* const kPrefixes[] = {"AB", "AC", "BR", "CP", "DN", "EL",  "FL",  "GK",  "HX",  "JB",
                                 "KV", "LM", "MB", "NP", "OR", "PV",  "QC",  "RS",  "SS",  "TB",
                                 "UN", "VL", "WS", "XT", "ZN", "Vlv", "Flg", "Brg", "Cpl", "Hose"};
const char* const kMaterials[] = {"Brass",     "Stainless steel", "Zinc plated", "Galvanised",
                                  "Nylon",     "Bronze",          "Copper",      "PVC",
                                  "Cast iron", "Carbon steel",    "Aluminium",   "EPDM"};
const char* const kItems[] = {"valve",      "ball valve", "gate valve", "check valve",   "hex nut",
                              "lock nut",   "wing nut",   "washer",     "spring washer", "bolt",
                              "hex bolt",   "set screw",  "elbow 90°",  "tee",           "coupling",
                              "flange",     "gasket",     "O-ring",     "bearing",       "bushing",
                              "hose clamp", "nipple",     "union",      "reducer",       "plug"};
const char* const kSizes[] = {"M6",    "M8",    "M10",   "M12",    "M16",    "1/4\"",  "3/8\"",
                              "1/2\"", "3/4\"", "1\"",   "DN15",   "DN20",   "DN25",   "DN50",
                              "15 mm", "22 mm", "28 mm", "6 x 20", "8 x 40", "10 x 50"};
const char* const kExtras[] = {
    "pack of 10",        "pack of 100", "BSP thread",   "NPT thread",       "PN16",
    "WRAS approved",     "left hand",   "DIN 934",      "ISO 4017",         "heavy duty",
    "for potable water", "with seal",   "self-locking", "high temperature", "fine thread"};
const char* const kForeign[] = {"écrou hexagonal",      "écrou à œil",      "rondelle plate",
                                "raccord coudé",        "vanne à boisseau", "Übergangsstück",
                                "Dichtung für Flansch", "Kugelhahn",        "Schraube mit Mutter",
                                "válvula de bola",      "tuerca hexagonal", "junta tórica",
                                "codo de latón",        "écrou borgne"};

// Quotes a field only when it holds a comma, quote, CR or LF, and doubles each inner quote: `Brass
// valve, 1/2"` becomes `"Brass valve, 1/2"""`.
std::string CsvField(const std::string& value) {
  if (value.find_first_of(",\"\r\n") == std::string::npos) return value;
  std::string quoted = "\"";
  for (const char c : value) {
    quoted.push_back(c);
    if (c == '"') quoted.push_back('"');
  }
  return quoted + "\"";
}

}  // namespace

// Each call moves the state on by a fixed step and mixes the result, so the sequence depends only
// on the seed and the number of calls so far.
std::uint64_t Generator::Random() {
  // splitmix64: tiny, fast, and the same sequence everywhere.
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30U)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27U)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31U);
}

std::string Generator::PartNumber() {
  // The repeat chance is drawn only once a part number exists, so the first row uses one draw
  // fewer.
  if (!recent_part_.empty() && Chance(10)) return recent_part_;  // about 1 % repeat
  char digits[16];
  // Gives 10..99999; it is drawn even in case 1, which never uses it, and that keeps the draw
  // count per row steady.
  std::snprintf(digits, sizeof digits, "%zu", 10 + Below(99990));
  std::string part = Pick(kPrefixes);
  switch (Below(6)) {
    case 0:
      part += digits;
      part += "-";
      part.push_back(static_cast<char>('A' + Below(26)));
      break;
    case 1:
      // Gives sizes M4..M18 in even steps and lengths 10..120, as in "AB-M8-40".
      part += "-M" + std::to_string(4 + 2 * Below(8)) + "-" + std::to_string(10 * (1 + Below(12)));
      break;
    case 2:
      for (char& c : part) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      part += digits;
      part += "-x";
      break;
    default:
      part += "-";
      part += digits;
  }
  recent_part_ = part;
  return part;
}

Product Generator::Next() {
  Product p;
  p.part_number = PartNumber();
  char reference[16];
  std::snprintf(reference, sizeof reference, "D2I-%06zu", Below(1000000));
  if (!Chance(200)) p.d2i_reference = reference;

  // One row in ten draws from the wider range: 5..500004 cents, otherwise 5..20004.
  const std::size_t cents = 5 + Below(Chance(100) ? 500000 : 20000);
  char price[32];
  // About half of prices of 1000.00 or more get a thousands comma: 123456 cents gives "1,234.56",
  // which CsvField then quotes. The Chance draw happens only when cents >= 100000.
  if (cents >= 100000 && Chance(500)) {
    std::snprintf(price, sizeof price, "%zu,%03zu.%02zu", cents / 100000, (cents / 100) % 1000,
                  cents % 100);
  } else if (cents % 10 == 0 && Chance(300)) {
    // Drops a trailing zero: 750 cents gives "7.5".
    std::snprintf(price, sizeof price, "%zu.%zu", cents / 100, (cents % 100) / 10);
  } else {
    std::snprintf(price, sizeof price, "%zu.%02zu", cents / 100, cents % 100);
  }
  p.list_price = price;

  std::string d = Chance(60) ? Pick(kForeign) : std::string(Pick(kMaterials)) + " " + Pick(kItems);
  // About half of descriptions get a comma before the size, so those fields are quoted in the CSV.
  d += Chance(500) ? ", " : " ";
  d += Pick(kSizes);
  if (Chance(600)) {
    d += ", ";
    d += Pick(kExtras);
  }
  if (Chance(30)) {  // some rows typed in capitals (ASCII letters only)
    for (char& c : d) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  p.description = d;
  return p;
}

void WriteCsv(std::ostream& out, std::uint64_t rows, std::uint64_t seed) {
  Generator generator(seed);
  // The header comes first and each line ends in CRLF; zero rows gives the header alone.
  out << "PartNumber,D2IReference,ListPrice,PartDescription\r\n";
  for (std::uint64_t i = 0; i < rows; ++i) {
    const Product p = generator.Next();
    out << CsvField(p.part_number) << ',' << CsvField(p.d2i_reference) << ','
        << CsvField(p.list_price) << ',' << CsvField(p.description) << "\r\n";
  }
}

}  // namespace demo_catalog
