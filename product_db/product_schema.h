#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

// Table Product, the one home of its names and sizes. Creation, the import
// and the engine take them from here; the window's search statements and
// its list spell them in their own fixed texts, which must agree.
namespace product_db {

inline constexpr std::string_view kProductTable = "Product";

// The price list's file, in the program's own folder.
inline constexpr std::string_view kPriceListFileName = "Products.mdb";

struct ProductColumn {
  std::string_view name;
  std::size_t max_characters;  // sizes count characters, not bytes
};

inline constexpr ProductColumn kPartNumber{"PartNumber", 40};
inline constexpr ProductColumn kD2IReference{"D2IReference", 30};
inline constexpr ProductColumn kListPrice{"ListPrice", 12};
inline constexpr ProductColumn kPartDescription{"PartDescription", 255};

// In the table's order.
inline constexpr std::array<ProductColumn, 4> kProductColumns{kPartNumber, kD2IReference,
                                                              kListPrice, kPartDescription};
// Each one's place in kProductColumns.
inline constexpr std::size_t kPartNumberAt = 0;
inline constexpr std::size_t kD2IReferenceAt = 1;
inline constexpr std::size_t kListPriceAt = 2;
inline constexpr std::size_t kPartDescriptionAt = 3;

// The price a row gets when none is given.
inline constexpr std::string_view kDefaultListPrice = "0.00";

// The schema as plain SQL (so the file stays readable and writable with the
// stock sqlite3 shell): four text columns in this order, sizes enforced,
// PartNumber required (the empty text allowed), ListPrice defaulting to
// "0.00", and the non-unique indexes DescIndex and PartIndex.
std::string ProductSchemaSql();
// Its two halves: the table, and the indexes over it (a bulk load builds
// them once, after the rows are in, far faster than row by row).
std::string ProductTableSql();
std::string ProductIndexesSql();

// The date the prices are valid from, which an import records beside table
// Product: one row, one ISO date ("2026-05-04"). The window only reads it;
// a file without it (one the program created, or another tool wrote) shows
// the note as designed.
inline constexpr std::string_view kPricesDateTable = "PriceListDate";
inline constexpr std::string_view kPricesDateColumn = "PricesAsOf";
std::string PricesDateSchemaSql();

// Whether `text` is an ISO date of the Gregorian calendar, years 1000-9999.
bool IsIsoDate(std::string_view text);

}  // namespace product_db
