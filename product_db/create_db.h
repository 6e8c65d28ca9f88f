#pragma once

#include <string>

// Creating the product database file when it is missing.
namespace product_db {

// The schema of table Product: four text columns in this order, sizes
// enforced, PartNumber required (the empty text allowed), ListPrice
// defaulting to "0.00", and the non-unique indexes DescIndex and PartIndex.
// Plain SQL only, so the file stays readable and writable with the stock
// sqlite3 shell.
extern const char* const kProductSchemaSql;

// Creates the file at `path` holding the empty table Product, or raises the
// engine's error. Nothing is ever written at `path` unless the whole file is
// ready: it is built under a temporary name in the same folder and linked
// into place only if nothing (not even a dangling link) stands there by then.
// On failure the temporary file is removed.
void CreateEmptyProductsFile(const std::string& path);

// Creates the file; on failure shows the error's number, two line breaks and
// its description in a critical message box and returns false.
bool CreateProductsDB(const std::string& path);

}  // namespace product_db
